/*
 * Runs a fake notification service on a private session bus and reads back what it recorded. The
 * constructor removes any old record file, starts the bus and then the service with the record
 * path and switches chosen from Answer. It counts as started only once the service owns
 * org.freedesktop.Notifications. Calls reads the record file as JSON lines, WaitForCalls polls
 * Calls, and Click calls the service's Click method over a short-lived connection of its own.
 */
#include "support/notification_service.h"

#include "support/bounded_wait.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace quillet::test {
namespace {

constexpr int kStartWaitMs = 20000;
const QString kName = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

NotificationService::NotificationService(const QString& folder, Answer answer)
    : folder_(folder),
      record_(QDir(folder).filePath(QStringLiteral("notify-calls-%1.jsonl").arg(int(answer)))),
      service_(std::make_unique<QProcess>()) {
  QFile::remove(record_);
  bus_ = std::make_unique<PrivateSessionBus>(folder, QStringLiteral("notify-bus.conf"));
  if (!bus_->started()) {
    error_ = bus_->error();
    return;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  bus_->AddTo(&environment);
  service_->setProcessEnvironment(environment);
  QStringList arguments{record_};
  // kId passes no switch, kError passes --fail, and kLateError passes both --fail and --late.
  if (answer != Answer::kId) arguments << QStringLiteral("--fail");
  if (answer == Answer::kLateError) arguments << QStringLiteral("--late");
  service_->start(QStringLiteral(QUILLET_FAKE_NOTIFICATION_SERVICE), arguments);
  started_ = bus_->WaitForName(kName, kStartWaitMs) > 0;
  if (!started_)
    error_ = QStringLiteral("the fake service never took its name: ") +
             QString::fromUtf8(service_->readAllStandardError());
}

NotificationService::~NotificationService() {
  if (service_->state() != QProcess::NotRunning) {
    service_->kill();
    service_->waitForFinished();
  }
}

void NotificationService::AddTo(QProcessEnvironment* environment) const {
  if (bus_) bus_->AddTo(environment);
}

void NotificationService::UseInThisProcess() {
  if (bus_) bus_->UseInThisProcess();
}

QString NotificationService::bus_address() const { return bus_ ? bus_->address() : QString(); }

QList<QJsonObject> NotificationService::Calls() const {
  QList<QJsonObject> calls;
  QFile file(record_);
  if (!file.open(QIODevice::ReadOnly)) return calls;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) calls.append(QJsonDocument::fromJson(line).object());
  return calls;
}

bool NotificationService::WaitForCalls(int count) const {
  return WaitFor([&] { return Calls().size() >= count; });
}

bool NotificationService::Click(uint id) const {
  const QString connection_name = QStringLiteral("notify-click-") + bus_address();
  bool ok = false;
  {
    QDBusConnection connection = QDBusConnection::connectToBus(bus_address(), connection_name);
    QDBusMessage call = QDBusMessage::createMethodCall(
        kName, QStringLiteral("/org/freedesktop/Notifications"), kName, QStringLiteral("Click"));
    call << id;
    ok = connection.call(call).type() == QDBusMessage::ReplyMessage;
  }
  // The named connection is removed only after the QDBusConnection object in the block above has
  // gone out of scope.
  QDBusConnection::disconnectFromBus(connection_name);
  return ok;
}

}  // namespace quillet::test
