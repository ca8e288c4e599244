// The supplier emulator fixture on Linux: the emulator runs as this test's child process, started
// for each fixture object and stopped by its destructor; the control API is reached with
// cpp-httplib, over HTTPS too. See supplier_emulator.h. Test thread only.
#include "support/emulator_process.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet::test {
namespace {

// The emulator ends itself after this long even if nobody stops it.
constexpr int kMaxLifetimeSec = 900;
constexpr int kControlTimeoutSec = 10;

QString CertDir() { return QString::fromUtf8(QUILLET_TEST_CERT_DIR); }

}  // namespace

bool SupplierEmulator::Start() {
  state_dir_ = std::make_unique<QTemporaryDir>();
  if (!state_dir_->isValid()) {
    error_ = QStringLiteral("cannot create a state folder");
    return false;
  }
  QStringList arguments{"--port",         "0",
                        "--serial",       options_.serial,
                        "--state-dir",    state_dir_->path(),
                        "--base-path",    options_.base_path,
                        "--max-lifetime", QString::number(kMaxLifetimeSec)};
  if (options_.tls) {
    arguments << "--tls-cert" << QDir(CertDir()).filePath(options_.certificate + ".pem")
              << "--tls-key" << QDir(CertDir()).filePath(options_.certificate + ".key");
  }
  process_ = std::make_unique<QProcess>();
  port_ = StartEmulatorProcess(*process_, EmulatorPath(), arguments,
                               QDir(state_dir_->path()).filePath("stderr.txt"), &error_);
  return port_ > 0;
}

bool SupplierEmulator::Control(const char* method, const QString& path, const QJsonObject& body,
                               QJsonObject* reply) const {
  if (!started()) {
    ADD_FAILURE() << "supplier emulator control request without a running emulator";
    return false;
  }
  std::unique_ptr<httplib::ClientImpl> client;
  if (options_.tls) {
    auto tls_client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    // The control channel talks to our own child on loopback; it trusts the CA that signed the
    // certificate the child presents, whichever one a test chose.
    if (options_.certificate == QStringLiteral("untrusted-server")) {
      tls_client->set_ca_cert_path(UntrustedCaFile().toStdString().c_str());
    } else {
      tls_client->set_ca_cert_path(CaFile().toStdString().c_str());
    }
    if (options_.certificate == QStringLiteral("wrong-host")) {
      tls_client->enable_server_certificate_verification(false);
    }
    client = std::move(tls_client);
  } else {
    client = std::make_unique<httplib::ClientImpl>("127.0.0.1", port_);
  }
  client->set_connection_timeout(kControlTimeoutSec, 0);
  client->set_read_timeout(kControlTimeoutSec, 0);
  client->set_write_timeout(kControlTimeoutSec, 0);
  const std::string target = "/__control/" + path.toStdString();
  const std::string payload = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  httplib::Result result = std::string(method) == "GET" ? client->Get(target.c_str())
                           : std::string(method) == "POST"
                               ? client->Post(target.c_str(), payload, "application/json")
                               : client->Delete(target.c_str());
  if (!result) {
    ADD_FAILURE() << "supplier emulator control " << method << " " << target
                  << " failed: " << httplib::to_string(result.error());
    return false;
  }
  QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
  if (result->status != 200) {
    ADD_FAILURE() << "supplier emulator refused control " << method << " " << target << ": "
                  << result->body;
    return false;
  }
  if (reply != nullptr) *reply = answer;
  return true;
}

SupplierEmulator::~SupplierEmulator() {
  if (process_) StopEmulatorProcess(*process_);
}

QString SupplierEmulator::EmulatorPath() {
  return QString::fromUtf8(QUILLET_SUPPLIER_EMULATOR_PATH);
}

}  // namespace quillet::test
