// Test fixture for the game API emulator; see game_api_emulator.h. Test thread only.
#include "support/game_api_emulator.h"

#include "support/emulator_process.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet::test {
namespace {

constexpr int kMaxLifetimeSec = 900;
// Used as both the connection timeout and the read timeout of each control request.
constexpr int kControlTimeoutSec = 10;

}  // namespace

// Port 0 lets the emulator choose a port, which is then read from its listening line; the journal
// and the error file live in the object's temporary folder. A failed start does not throw:
// started() is false and error() holds the reason.
GameApiEmulator::GameApiEmulator() : folder_(std::make_unique<QTemporaryDir>()) {
  process_ = std::make_unique<QProcess>();
  port_ = StartEmulatorProcess(*process_, EmulatorPath(),
                               {"--port", "0", "--max-lifetime", QString::number(kMaxLifetimeSec),
                                "--journal", QDir(folder_->path()).filePath("journal.jsonl")},
                               QDir(folder_->path()).filePath("stderr.txt"), &error_);
  if (port_ == 0) ADD_FAILURE() << "game API emulator did not start: " << error_.toStdString();
}

// folder_ is declared before process_, so it is destroyed after it, and the process is already
// stopped when its folder goes.
GameApiEmulator::~GameApiEmulator() { StopEmulatorProcess(*process_); }

QString GameApiEmulator::EmulatorPath() {
  return QString::fromUtf8(QUILLET_GAME_API_EMULATOR_PATH);
}

QString GameApiEmulator::address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

// The process object remains, but later Control calls fail because it is no longer running.
void GameApiEmulator::Stop() { StopEmulatorProcess(*process_); }

// "GET" and "POST" pick their verbs, and any other method sends DELETE; only POST carries the JSON
// body. A transport error or any status other than 200 adds a test failure quoting the reply body
// or the error text.
bool GameApiEmulator::Control(const char* method, const QString& path, const QJsonObject& body,
                              QJsonObject* reply) const {
  if (!started() || process_->state() != QProcess::Running) {
    ADD_FAILURE() << "game API emulator control request without a running emulator";
    return false;
  }
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(kControlTimeoutSec, 0);
  client.set_read_timeout(kControlTimeoutSec, 0);
  // For example, path "fault" becomes "/__control/fault".
  const std::string target = "/__control/" + path.toStdString();
  const std::string payload = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  const std::string verb = method;
  httplib::Result result = verb == "GET" ? client.Get(target.c_str())
                           : verb == "POST"
                               ? client.Post(target.c_str(), payload, "application/json")
                               : client.Delete(target.c_str());
  if (!result || result->status != 200) {
    ADD_FAILURE() << "game API emulator control " << verb << " " << target
                  << " failed: " << (result ? result->body : httplib::to_string(result.error()));
    return false;
  }
  // A reply body that is not a JSON object yields an empty object.
  if (reply != nullptr)
    *reply = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
  return true;
}

bool GameApiEmulator::SetPassword(const QString& password) {
  return SetState({{"admin_password", password}});
}

// Every state helper below sends a single key through this call, such as {"leave": user_id}.
bool GameApiEmulator::SetState(const QJsonObject& changes) {
  return Control("POST", "state", changes, nullptr);
}

bool GameApiEmulator::Join(const QString& name, const QString& user_id, int level) {
  return SetState({{"join", QJsonObject{{"name", name}, {"userId", user_id}, {"level", level}}}});
}

bool GameApiEmulator::Loaded(const QString& user_id) { return SetState({{"loaded", user_id}}); }

bool GameApiEmulator::Leave(const QString& user_id) { return SetState({{"leave", user_id}}); }

bool GameApiEmulator::SetFault(const QString& endpoint, const Fault& fault) {
  QJsonObject json = FaultJson(fault);
  // The fault's JSON gains an "endpoint" field naming which endpoint it applies to.
  json.insert("endpoint", endpoint);
  return Control("POST", "fault", json, nullptr);
}

bool GameApiEmulator::ClearFaults() { return Control("DELETE", "fault", {}, nullptr); }

QList<GameJournalEntry> GameApiEmulator::Journal() const {
  QJsonObject reply;
  QList<GameJournalEntry> entries;
  if (!Control("GET", "journal", {}, &reply)) return entries;
  // Each entry's "body" is a JSON string that is parsed again; an absent or invalid body gives an
  // empty object.
  for (const auto& value : reply.value("entries").toArray()) {
    const QJsonObject json = value.toObject();
    entries.append({json.value("method").toString(), json.value("endpoint").toString(),
                    json.value("status").toInt(), json.value("authorized").toBool(),
                    QJsonDocument::fromJson(json.value("body").toString().toUtf8()).object()});
  }
  return entries;
}

QStringList GameApiEmulator::EndpointsCalled(bool posts_only) const {
  QStringList names;
  for (const GameJournalEntry& entry : Journal())
    if (!posts_only || entry.method == QLatin1String("POST")) names << entry.endpoint;
  return names;
}

QJsonObject GameApiEmulator::State() const {
  QJsonObject reply;
  // The result is ignored: on failure the test failure is already recorded, and the empty reply is
  // returned.
  Control("GET", "state", {}, &reply);
  return reply;
}

}  // namespace quillet::test
