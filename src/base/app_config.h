// The values that are ours to choose (service base URLs, links, the host link's names and key, the
// device-identifier key, transfer limits), with built-in defaults, read once at start-up from a
// small INI file. A malformed file or value is logged as a warning and the default is kept.
// Any thread: Get hands out a copy.
#pragma once

#include "base/command_line.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quillet {

struct AppConfig {
  QString kestrun_production_base_url = QStringLiteral("https://api.kestrun.com/");
  QString ostler_production_base_url = QStringLiteral("https://api.ostler.com/");
  QString test_base_url = QStringLiteral("https://test-api.kestrun.com/");
  // From the "api-base-url" switch; replaces the base URL of every call when set.
  QString base_url_override;
  QString purchase_url = QStringLiteral("https://www.kestrun.com/palworld-server");
  QString help_url = QStringLiteral("https://www.kestrun.com/palworld-server/help");
  QString host_mapping_prefix = QStringLiteral("OstlerPlatform");
  // 16 lower-case hexadecimal characters, used as the 16 ASCII bytes of the record's AES key.
  QString host_record_key = QStringLiteral("5b3e9a1c7d2f4e68");
  // 32 hexadecimal digits, decoded into the 16-byte key of the stored device identifier.
  QString device_id_key = QStringLiteral("A3C5E7091B2D4F6E8A0C1E3B5D7F9A2C");
  // An extra certificate authority trusted besides the system's (tests use their own CA).
  QString extra_ca_file;
  int connect_timeout_seconds = 10;
  // While the request goes out or the answer comes in, a transfer in which no byte moves for this
  // long is aborted.
  int stall_timeout_seconds = 30;
  // Once the request is sent completely: how long to wait for the answer to a reading, and to a
  // call that replaces, restarts or deletes something (the supplier may work for minutes first).
  int answer_wait_seconds = 60;
  int action_answer_wait_seconds = 300;
  // After this long without an answer the user is told that the call is still waiting.
  int answer_notice_seconds = 10;
  qint64 max_reply_bytes = 8 * 1024 * 1024;
  // How long one second of a warned restart's countdown and waits lasts, in milliseconds: 1000
  // unless tests shorten it.
  int game_second_ms = 1000;
  // Folders of the user's own where save detection looks besides the Steam installations
  // ("~/" stands for the home folder); absolute paths only.
  QStringList save_search_folders;

  // The file read by Load: the "config" switch, else $QUILLET_CONFIG, else quillet.conf in the
  // user's config folder.
  static QString FilePath(const CommandLine& command_line);
  // Reads the file (a missing file is no error) and the "api-base-url" switch.
  static void Load(const CommandLine& command_line);
  // A copy, taken under the lock, so that a later Set never changes what a caller holds.
  static AppConfig Get();
  // For tests and tools that build the configuration themselves.
  static void Set(const AppConfig& config);
};

// The "config" switch, when given, names a file that exists: a missing one is a mistake to
// report (the built-in settings would silently talk to another service). False with `why`.
bool CheckConfigFileSwitch(const CommandLine& command_line, QString* why);

// A base URL the program may talk to: an absolute https URL ending with "/", or plain http to a
// loopback address (local emulators); never with a user name or password in it.
bool IsAcceptableBaseUrl(const QString& url, QString* why = nullptr);

}  // namespace quillet
