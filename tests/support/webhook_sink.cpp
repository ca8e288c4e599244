/*
 * Runs the sink script under python3 with the "server" certificate and key that sit beside
 * SupplierEmulator::CaFile(), takes its port from the first line it prints, and reads received
 * messages back from a JSON-lines record file the script writes.
 */
#include "support/webhook_sink.h"

#include "support/bounded_wait.h"
#include "support/supplier_emulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace quillet::test {

// The record is named after the status, e.g. 204 gives "webhook-sink-204.jsonl", so sinks with
// different statuses can share a folder.
WebhookSink::WebhookSink(const QString& folder, int status)
    : record_(QDir(folder).filePath(QStringLiteral("webhook-sink-%1.jsonl").arg(status))),
      process_(std::make_unique<QProcess>()) {
  // Clears a record an earlier sink left, so its messages are not counted.
  QFile::remove(record_);
  const QDir certs = QFileInfo(SupplierEmulator::CaFile()).dir();
  process_->start(QStringLiteral("python3"),
                  {QStringLiteral(QUILLET_WEBHOOK_SINK_SCRIPT), QStringLiteral("--cert"),
                   certs.filePath(QStringLiteral("server.pem")), QStringLiteral("--key"),
                   certs.filePath(QStringLiteral("server.key")), QStringLiteral("--record"),
                   record_, QStringLiteral("--status"), QString::number(status)});
  if (!process_->waitForReadyRead(20000)) {
    error_ = QStringLiteral("the webhook sink did not start: ") +
             QString::fromUtf8(process_->readAllStandardError());
    return;
  }
  // A first line that is not a number gives 0, which leaves started() false.
  port_ = process_->readLine().trimmed().toInt();
  if (port_ <= 0) error_ = QStringLiteral("the webhook sink printed no port");
}

WebhookSink::~WebhookSink() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished();
  }
}

QString WebhookSink::url() const {
  return QStringLiteral("https://127.0.0.1:%1/api/webhooks/42/%2").arg(port_).arg(SecretPart());
}

QList<QJsonObject> WebhookSink::Messages(QStringList* paths) const {
  QList<QJsonObject> messages;
  QFile file(record_);
  if (!file.open(QIODevice::ReadOnly)) return messages;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    // Each record line wraps the message: its "body" field holds the message JSON as text, parsed
    // a second time below.
    const QJsonObject entry = QJsonDocument::fromJson(line).object();
    if (paths) paths->append(entry.value(QStringLiteral("path")).toString());
    messages.append(
        QJsonDocument::fromJson(entry.value(QStringLiteral("body")).toString().toUtf8()).object());
  }
  return messages;
}

bool WebhookSink::WaitForMessages(int count) const {
  return WaitFor([&] { return Messages().size() >= count; });
}

}  // namespace quillet::test
