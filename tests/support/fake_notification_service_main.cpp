// A stand-in for the desktop's notification service, for tests: owns org.freedesktop.Notifications
// on the session bus named by DBUS_SESSION_BUS_ADDRESS (a test's private bus), records each Notify
// call as one JSON line in the file given as the first argument, and answers with a new id; with
// "--fail" it answers every call with an error instead, and with "--late" it answers each call
// 1.5 s after it came (a busy desktop). The test's Click(id) method makes it emit
// ActionInvoked(id, "default"), as a click on the notification would. Runs until killed.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

class Notifications : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  Notifications(QString record, bool fail, bool late)
      : record_(std::move(record)), fail_(fail), late_(late) {}

 public slots:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expire_timeout) {
    QJsonObject entry{{"app_name", app_name},
                      {"replaces_id", static_cast<int>(replaces_id)},
                      {"app_icon", app_icon},
                      {"summary", summary},
                      {"body", body},
                      {"actions", QJsonArray::fromStringList(actions)},
                      {"hints", QJsonArray::fromStringList(hints.keys())},
                      {"expire_timeout", expire_timeout},
                      {"failed", fail_}};
    QFile file(record_);
    if (file.open(QIODevice::Append))
      file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    const QDBusMessage answer =
        fail_ ? message().createErrorReply(
                    QStringLiteral("org.freedesktop.Notifications.Error.Broken"),
                    QStringLiteral("the test service refuses every notification"))
              : message().createReply(QVariant::fromValue(++last_id_));
    setDelayedReply(true);
    QTimer::singleShot(late_ ? kLateAnswerMs : 0, this,
                       [answer] { QDBusConnection::sessionBus().send(answer); });
    return 0;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
  void CloseNotification(uint) {}
  void GetServerInformation() {}
  // For the test: a click on notification `id`.
  void Click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }

 signals:
  void ActionInvoked(uint id, const QString& action_key);
  void NotificationClosed(uint id, uint reason);

 private:
  QString record_;
  static constexpr int kLateAnswerMs = 1500;
  bool fail_;
  bool late_;
  uint last_id_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() < 2) return 2;
  Notifications service(arguments[1], arguments.contains(QStringLiteral("--fail")),
                        arguments.contains(QStringLiteral("--late")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fputs("cannot take org.freedesktop.Notifications\n", stderr);
    return 1;
  }
  return app.exec();
}

#include "fake_notification_service_main.moc"
