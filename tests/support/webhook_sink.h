// A loopback HTTPS chat webhook for tests: a small Python server (webhook_sink.py) on 127.0.0.1,
// port 0, presenting the test CA's "server" certificate, answering each POST with the status the
// test chose and recording every message. One object per test, test thread only; the destructor
// stops the process.
//
//   quillet::test::WebhookSink sink(dir.path());        // answers 204
//   ASSERT_TRUE(sink.started()) << sink.error().toStdString();
//   ... quillet-cli notify webhook sink.url(), with tls/extra_ca_file = SupplierEmulator::CaFile()
//   ASSERT_TRUE(sink.WaitForMessages(1));
//   EXPECT_EQ(sink.Messages()[0]["embeds"].toArray()[0]["title"], ...);
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class QProcess;

namespace quillet::test {

class WebhookSink {
 public:
  explicit WebhookSink(const QString& folder, int status = 204);
  ~WebhookSink();
  WebhookSink(const WebhookSink&) = delete;
  WebhookSink& operator=(const WebhookSink&) = delete;

  bool started() const { return port_ > 0; }
  QString error() const { return error_; }
  // An address with a secret-looking path, as chat services hand them out.
  QString url() const;
  // The path part of url(): what must never be shown or logged.
  static QString SecretPart() { return QStringLiteral("sink-secret-token-93af"); }
  // Every message received so far (its JSON body), oldest first; paths in `paths` when given.
  QList<QJsonObject> Messages(QStringList* paths = nullptr) const;
  // Waits (bounded) until at least `count` messages arrived.
  bool WaitForMessages(int count) const;

 private:
  QString record_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
  QString error_;
};

}  // namespace quillet::test
