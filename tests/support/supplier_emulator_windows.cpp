// The supplier emulator fixture on Windows, under Wine: a Windows program cannot start the Linux
// emulator and wait for it, so tests/windows/wine-run starts one per test program outside Wine and
// names its address in QUILLET_TEST_SUPPLIER_EMULATOR_URL. Each fixture object attaches to it and
// puts its state, serial, faults and journal back to their start through the control API, which it
// reaches with libcurl. Only the plain HTTP emulator on base path "/" is there. See
// supplier_emulator.h. Test thread only.
#include "support/supplier_emulator.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <string>

namespace quillet::test {
namespace {

constexpr long kControlTimeoutSec = 10;
constexpr char kEmulatorUrlVariable[] = "QUILLET_TEST_SUPPLIER_EMULATOR_URL";

size_t AppendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

SupplierEmulator::~SupplierEmulator() = default;

QString SupplierEmulator::EmulatorPath() { return QString(); }

bool SupplierEmulator::Start() {
  if (options_.tls || options_.base_path != QStringLiteral("/")) {
    error_ = QStringLiteral("only the plain HTTP emulator on base path / runs beside Wine");
    return false;
  }
  const QUrl url(qEnvironmentVariable(kEmulatorUrlVariable));
  if (url.scheme() != QStringLiteral("http") || url.host() != QStringLiteral("127.0.0.1") ||
      url.port() <= 0) {
    error_ = QStringLiteral(
                 "%1 does not name an emulator on 127.0.0.1 (run the test through "
                 "wine-run with QUILLET_WINE_SUPPLIER_EMULATOR set)")
                 .arg(QString::fromLatin1(kEmulatorUrlVariable));
    return false;
  }
  port_ = url.port();
  if (!Reset() || !SetSerial(options_.serial)) {
    error_ = QStringLiteral("the emulator at %1 did not take its reset").arg(url.toString());
    port_ = 0;
    return false;
  }
  return true;
}

bool SupplierEmulator::Control(const char* method, const QString& path, const QJsonObject& body,
                               QJsonObject* reply) const {
  if (!started()) {
    ADD_FAILURE() << "supplier emulator control request without a running emulator";
    return false;
  }
  const std::string target = base_url().toStdString() + "__control/" + path.toStdString();
  const std::string payload = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    ADD_FAILURE() << "supplier emulator control: no libcurl handle";
    return false;
  }
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  if (std::string(method) == "POST") {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  }
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kControlTimeoutSec);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  if (code != CURLE_OK) {
    ADD_FAILURE() << "supplier emulator control " << method << " " << target
                  << " failed: " << curl_easy_strerror(code);
    return false;
  }
  if (status != 200) {
    ADD_FAILURE() << "supplier emulator refused control " << method << " " << target << ": "
                  << answer;
    return false;
  }
  if (reply != nullptr)
    *reply = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
  return true;
}

}  // namespace quillet::test
