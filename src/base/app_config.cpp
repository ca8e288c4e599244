/*
 * Reads the program's INI settings file into an AppConfig and keeps it as the process-wide current
 * config. Each value is checked on its own; a value that fails keeps its default and logs a
 * warning. After the file, the api-base-url switch is applied. The file comes from the config-file
 * switch, else the QUILLET_CONFIG environment variable, else quillet/quillet.conf in the generic
 * config location. Get and Set copy the whole config under one mutex, so a reader sees either the
 * old config or the new one, never a mix.
 */
#include "base/app_config.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace quillet {
namespace {

QMutex g_lock;
// A function-local static, built with the defaults on first use and replaced whole by Set.
AppConfig& Current() {
  static AppConfig config;
  return config;
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  if (host == QLatin1String("::1")) return true;
  static const QRegularExpression ipv4_loopback(
      QStringLiteral("^127\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){2}$"));
  return ipv4_loopback.match(host).hasMatch();
}

// An absent key leaves the default untouched. A present value is trimmed and must pass
// IsAcceptableBaseUrl, else the default stays.
void ReadUrl(QSettings& file, const char* key, QString* target) {
  if (!file.contains(QLatin1String(key))) return;
  const QString value = file.value(QLatin1String(key)).toString().trimmed();
  QString why;
  if (IsAcceptableBaseUrl(value, &why))
    *target = value;
  else
    qWarning().noquote() << "Config value" << key << "ignored:" << why;
}

void ReadLink(QSettings& file, const char* key, QString* target) {
  if (!file.contains(QLatin1String(key))) return;
  // StrictMode makes a malformed address invalid instead of silently repairing it. Only http and
  // https links are taken.
  const QUrl url(file.value(QLatin1String(key)).toString().trimmed(), QUrl::StrictMode);
  if (url.isValid() &&
      (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
    *target = url.toString();
  else
    qWarning().noquote() << "Config value" << key << "ignored: not a web address";
}

// The length must equal `digits` exactly: host/record_key needs 16 lowercase digits, so a 16-digit
// value with any capital letter is ignored.
void ReadHex(QSettings& file, const char* key, int digits, bool lower_only, QString* target) {
  if (!file.contains(QLatin1String(key))) return;
  const QString value = file.value(QLatin1String(key)).toString().trimmed();
  const QRegularExpression pattern(lower_only ? QStringLiteral("^[0-9a-f]+$")
                                              : QStringLiteral("^[0-9a-fA-F]+$"));
  if (value.size() == digits && pattern.match(value).hasMatch())
    *target = value;
  else
    qWarning().noquote() << "Config value" << key << "ignored: expected" << digits
                         << "hexadecimal digits";
}

void ReadText(QSettings& file, const char* key, QString* target) {
  if (!file.contains(QLatin1String(key))) return;
  const QString value = file.value(QLatin1String(key)).toString().trimmed();
  if (!value.isEmpty())
    *target = value;
  else
    qWarning().noquote() << "Config value" << key << "ignored: empty";
}

template <typename Int>
void ReadNumber(QSettings& file, const char* key, Int low, Int high, Int* target) {
  if (!file.contains(QLatin1String(key))) return;
  bool ok = false;
  // The value is read as text and parsed, so quoted and unquoted INI numbers both work. A
  // non-number, or one outside low..high (such as 0 for connect_timeout_seconds), keeps the
  // default.
  const qlonglong value = file.value(QLatin1String(key)).toString().trimmed().toLongLong(&ok);
  if (ok && value >= low && value <= high)
    *target = static_cast<Int>(value);
  else
    qWarning().noquote() << "Config value" << key << "ignored: expected a number from" << low
                         << "to" << high;
}

// A list of absolute folders ("a, b" or one folder; a folder holding a comma is quoted). One entry
// that is not an absolute folder keeps the whole default.
void ReadFolderList(QSettings& file, const char* key, QStringList* target) {
  if (!file.contains(QLatin1String(key))) return;
  const QVariant value = file.value(QLatin1String(key));
  // QSettings reads an unquoted "a, b" as a string list and a single folder as a string, so both
  // shapes are accepted.
  const QStringList entries = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : QStringList{value.toString()};
  QStringList folders;
  for (const QString& raw : entries) {
    QString folder = raw.trimmed();
    if (folder.isEmpty()) continue;
    // Only "~" and "~/..." are expanded to the home folder; "~name" stays as written and then
    // fails the absolute check.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
      folder = QDir::homePath() + folder.mid(1);
    if (!QDir::isAbsolutePath(folder)) {
      qWarning().noquote() << "Config value" << key << "ignored: not an absolute folder:" << raw;
      // Returning here discards the folders already collected, so the target stays as it was.
      return;
    }
    folders.append(QDir::cleanPath(folder));
  }
  // Duplicates are found after cleanPath, so "/a/b/" and "/a/b" count as one. A value made only of
  // blank entries leaves an empty list, which replaces the default.
  folders.removeDuplicates();
  *target = folders;
}

}  // namespace

bool IsAcceptableBaseUrl(const QString& text, QString* why) {
  const QUrl url(text, QUrl::StrictMode);
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!url.isValid() || url.host().isEmpty()) return fail(QStringLiteral("not an absolute URL"));
  if (!text.endsWith(QLatin1Char('/'))) return fail(QStringLiteral("does not end with \"/\""));
  const QString authority = text.section(QStringLiteral("//"), 1).section(QLatin1Char('/'), 0, 0);
  if (!url.userInfo().isEmpty() || authority.contains(QLatin1Char('@')))
    return fail(QStringLiteral("must not hold a user name or password"));
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host())) return true;
  return fail(QStringLiteral("must be https (plain http only for a loopback address)"));
}

// True when the switch is absent. `why` is written only when returning false, so it must be
// non-null then.
bool CheckConfigFileSwitch(const CommandLine& command_line, QString* why) {
  const QString name = QLatin1String(switches::kConfigFile);
  if (!command_line.HasSwitch(name)) return true;
  const QString path = command_line.GetSwitchValueASCII(name);
  if (path.isEmpty()) {
    *why = QStringLiteral("--%1 needs a file: --%1=FILE.").arg(name);
    return false;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    *why = QStringLiteral("--%1: %2 does not exist.").arg(name, path);
    return false;
  }
  if (!info.isFile() || !info.isReadable()) {
    *why = QStringLiteral("--%1: %2 is not a readable file.").arg(name, path);
    return false;
  }
  return true;
}

// Precedence: the switch, then the environment variable, then the per-user default path. An empty
// value at either earlier step falls through to the next.
QString AppConfig::FilePath(const CommandLine& command_line) {
  const QString from_switch =
      command_line.GetSwitchValueASCII(QLatin1String(switches::kConfigFile));
  if (!from_switch.isEmpty()) return from_switch;
  const QString from_env = qEnvironmentVariable("QUILLET_CONFIG");
  if (!from_env.isEmpty()) return from_env;
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("quillet/quillet.conf"));
}

void AppConfig::Load(const CommandLine& command_line) {
  // Starts from defaults each time, so values from an earlier Load never carry over. A missing
  // file yields pure defaults, and a malformed file is ignored as a whole.
  AppConfig config;
  const QString path = FilePath(command_line);
  if (QFileInfo::exists(path)) {
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
      qWarning().noquote() << "Config file" << path << "is malformed; using the defaults";
    } else {
      ReadUrl(file, "api/kestrun_production_base_url", &config.kestrun_production_base_url);
      ReadUrl(file, "api/ostler_production_base_url", &config.ostler_production_base_url);
      ReadUrl(file, "api/test_base_url", &config.test_base_url);
      ReadLink(file, "links/purchase_url", &config.purchase_url);
      ReadLink(file, "links/help_url", &config.help_url);
      ReadText(file, "host/mapping_prefix", &config.host_mapping_prefix);
      ReadHex(file, "host/record_key", 16, true, &config.host_record_key);
      ReadHex(file, "device/id_key", 32, false, &config.device_id_key);
      ReadText(file, "tls/extra_ca_file", &config.extra_ca_file);
      ReadNumber(file, "http/connect_timeout_seconds", 1, 300, &config.connect_timeout_seconds);
      ReadNumber(file, "http/stall_timeout_seconds", 1, 3600, &config.stall_timeout_seconds);
      ReadNumber(file, "http/answer_wait_seconds", 1, 3600, &config.answer_wait_seconds);
      ReadNumber(file, "http/action_answer_wait_seconds", 1, 3600,
                 &config.action_answer_wait_seconds);
      ReadNumber(file, "http/answer_notice_seconds", 1, 3600, &config.answer_notice_seconds);
      ReadNumber<qint64>(file, "http/max_reply_bytes", 1024, qint64{1} << 30,
                         &config.max_reply_bytes);
      ReadFolderList(file, "saves/search_folders", &config.save_search_folders);
      ReadNumber(file, "game/second_ms", 1, 1000, &config.game_second_ms);
    }
  }
  // Applied whether or not the file exists. It is stored in base_url_override, separately from the
  // file's URLs.
  if (command_line.HasSwitch(QLatin1String(switches::kApiBaseUrl))) {
    const QString value =
        command_line.GetSwitchValueASCII(QLatin1String(switches::kApiBaseUrl)).trimmed();
    QString why;
    if (IsAcceptableBaseUrl(value, &why))
      config.base_url_override = value;
    else
      qWarning().noquote() << "Switch api-base-url ignored:" << why;
  }
  // The config is stored once, at the end, so Get never returns a half-read config.
  Set(config);
}

AppConfig AppConfig::Get() {
  QMutexLocker locker(&g_lock);
  return Current();
}

void AppConfig::Set(const AppConfig& config) {
  QMutexLocker locker(&g_lock);
  Current() = config;
}

}  // namespace quillet
