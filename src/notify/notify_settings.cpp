/*
 * Reads and writes the owner's notification settings: a JSON object holding a webhook address and
 * switches keyed by kind name, kept in the state directory unless a path is given. Load falls back
 * to the defaults on any problem, and skips unknown names, non-boolean values and addresses that
 * IsAcceptableWebhookUrl rejects. Save writes only switches that were set, so a kind never set
 * keeps following on_by_default. MaskedWebhookUrl gives a form of the address that can go in logs.
 */
#include "notify/notify_settings.h"

#include "platform/owner_only_file.h"
#include "platform/paths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace quillet {
namespace {

constexpr char kUrlKey[] = "webhook_url";
constexpr char kSwitchesKey[] = "switches";

bool IsLoopbackHost(const QString& host) {
  if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
  for (const QString& part : parts) {
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || value < 0 || value > 255) return false;
  }
  return true;
}

}  // namespace

bool NotifySettings::IsOn(NotifyKind kind) const {
  const auto it = switches.constFind(kind);
  // A kind with no stored switch follows its table default.
  return it != switches.constEnd() ? *it : NotifyKindOf(kind).on_by_default;
}

NotifySettings NotifySettings::Load(const QString& file) {
  NotifySettings settings;
  QFile input(file.isEmpty() ? NotifySettingsPath() : file);
  // A missing file is normal before the first save, so the defaults are returned without a
  // warning.
  if (!input.exists()) return settings;
  if (!input.open(QIODevice::ReadOnly)) {
    qWarning() << "The notification settings cannot be read; the defaults apply";
    return settings;
  }
  QJsonParseError error;
  // Only the first 64 KiB is read, and the JSON is parsed from that part alone.
  const QJsonDocument document = QJsonDocument::fromJson(input.read(64 * 1024), &error);
  if (!document.isObject()) {
    qWarning() << "The notification settings are not readable JSON; the defaults apply";
    return settings;
  }
  const QJsonObject object = document.object();
  const QString url = object.value(QLatin1String(kUrlKey)).toString();
  // A rejected address is dropped on its own; the switches below are still read.
  if (url.isEmpty() || IsAcceptableWebhookUrl(url))
    settings.webhook_url = url;
  else
    qWarning() << "The stored webhook address is not one we send to; it is ignored";
  const QJsonObject switches = object.value(QLatin1String(kSwitchesKey)).toObject();
  for (auto it = switches.begin(); it != switches.end(); ++it) {
    const std::optional<NotifyKind> kind = NotifyKindNamed(it.key());
    // Unknown kind names and non-boolean values are skipped without a warning.
    if (kind && it.value().isBool()) settings.switches[*kind] = it.value().toBool();
  }
  return settings;
}

bool NotifySettings::Save(QString* error, const QString& file) const {
  QJsonObject object;
  // An empty address leaves the key out, and Load then reads it back as empty.
  if (!webhook_url.isEmpty()) object.insert(QLatin1String(kUrlKey), webhook_url);
  QJsonObject switch_object;
  for (auto it = switches.begin(); it != switches.end(); ++it)
    switch_object.insert(QLatin1String(NotifyKindOf(it.key()).name), it.value());
  object.insert(QLatin1String(kSwitchesKey), switch_object);
  // Written atomically with owner-only permissions, since the file holds the webhook address.
  return WriteFileAtomically(file.isEmpty() ? NotifySettingsPath() : file,
                             QJsonDocument(object).toJson(), FileModeRule::kOwnerOnly, error);
}

QString NotifySettingsPath() {
  return QDir(StateDirectory()).filePath(QStringLiteral("notify.json"));
}

bool IsAcceptableWebhookUrl(const QString& text, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  const QUrl url(text, QUrl::StrictMode);
  // Needs an absolute address with a host, and rejects any text that contains a line break.
  if (!url.isValid() || url.host().isEmpty() || text.contains(QLatin1Char('\n')))
    return fail(QStringLiteral("The webhook address is not an absolute web address."));
  const QString authority = text.section(QStringLiteral("//"), 1).section(QLatin1Char('/'), 0, 0);
  if (!url.userInfo().isEmpty() || authority.contains(QLatin1Char('@')))
    return fail(QStringLiteral("The webhook address must not hold a user name or password."));
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host())) return true;
  return fail(
      QStringLiteral("The webhook address must start with https:// (plain http only to "
                     "this computer's loopback address)."));
}

QString MaskedWebhookUrl(const QString& text) {
  if (text.isEmpty()) return {};
  const QUrl url(text, QUrl::StrictMode);
  return url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/\u2026");
}

}  // namespace quillet
