// Reading switches and the configuration file, with the defaults kept for anything malformed.
#include "base/app_config.h"
#include "base/command_line.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(CommandLine, ReadsSwitchesAndIgnoresEverythingElse) {
  const CommandLine line(QStringList{"quillet", "--enable-http-proxy=http://127.0.0.1:3128",
                                     "--Enable-Test-Environment", "login", "-x", "--empty=", "--",
                                     "--not-a-switch"});
  EXPECT_TRUE(line.HasSwitch("enable-test-environment"));
  EXPECT_EQ(line.GetSwitchValueASCII("enable-test-environment"), "");
  EXPECT_EQ(line.GetSwitchValueASCII("enable-http-proxy"), "http://127.0.0.1:3128");
  EXPECT_TRUE(line.HasSwitch("empty"));
  EXPECT_EQ(line.GetSwitchValueASCII("empty"), "");
  EXPECT_FALSE(line.HasSwitch("not-a-switch"));
  EXPECT_FALSE(line.HasSwitch("x"));
  EXPECT_EQ(line.positional(), (QStringList{"login", "-x", "--not-a-switch"}));
}

TEST(CommandLine, ValueWithEqualsSignsIsKeptWhole) {
  const CommandLine line(QStringList{"quillet", "--api-base-url=http://127.0.0.1:80/a?b=c"});
  EXPECT_EQ(line.GetSwitchValueASCII("api-base-url"), "http://127.0.0.1:80/a?b=c");
}

TEST(BaseUrl, OnlyHttpsOrLoopbackHttpWithoutCredentialsIsAccepted) {
  struct Case {
    const char* url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://api.example.com/", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.1.2.3/", true},
      {"http://localhost:9/", true},
      {"http://[::1]:9/", true},
      {"http://api.example.com/", false},
      {"http://127.0.0.1.evil.com/", false},
      {"http://10.0.0.1/", false},
      {"https://api.example.com", false},  // must end with "/"
      {"ftp://127.0.0.1/", false},
      {"not a url", false},
      {"", false},
      // A user name or password in the address would be sent to the server and logged.
      {"https://owner:secret@api.example.com/", false},
      {"https://owner@api.example.com/", false},
      {"http://:secret@127.0.0.1:8080/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableBaseUrl(c.url), c.accepted) << c.url;
}

class ConfigFile : public ::testing::Test {
 protected:
  QString Write(const QByteArray& text) {
    const QString path = dir_.filePath("quillet.conf");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(ConfigFile, ValuesReplaceTheDefaults) {
  const QString path = Write(
      "[api]\nkestrun_production_base_url=https://prod.example.com/v/\n"
      "test_base_url=http://127.0.0.1:7000/\n"
      "[host]\nrecord_key=00112233445566ff\n[http]\nconnect_timeout_seconds=4\n");
  AppConfig::Load(CommandLine(QStringList{"quillet", "--config=" + path}));
  const AppConfig& config = AppConfig::Get();
  EXPECT_EQ(config.kestrun_production_base_url, "https://prod.example.com/v/");
  EXPECT_EQ(config.test_base_url, "http://127.0.0.1:7000/");
  EXPECT_EQ(config.host_record_key, "00112233445566ff");
  EXPECT_EQ(config.connect_timeout_seconds, 4);
  EXPECT_EQ(config.base_url_override, "");
}

TEST_F(ConfigFile, MalformedValuesKeepTheDefaults) {
  const AppConfig defaults;
  const QString path = Write(
      "[api]\nkestrun_production_base_url=http://plain.example.com/\n"
      "[host]\nrecord_key=XYZ\n[device]\nid_key=123\n[http]\nconnect_timeout_seconds=-5\n"
      "max_reply_bytes=lots\n");
  AppConfig::Load(CommandLine(
      QStringList{"quillet", "--config=" + path, "--api-base-url=http://example.com/"}));
  const AppConfig& config = AppConfig::Get();
  EXPECT_EQ(config.kestrun_production_base_url, defaults.kestrun_production_base_url);
  EXPECT_EQ(config.host_record_key, defaults.host_record_key);
  EXPECT_EQ(config.device_id_key, defaults.device_id_key);
  EXPECT_EQ(config.connect_timeout_seconds, defaults.connect_timeout_seconds);
  EXPECT_EQ(config.max_reply_bytes, defaults.max_reply_bytes);
  EXPECT_EQ(config.base_url_override, "");  // plain http to a public host is refused
}

TEST_F(ConfigFile, MissingOrGarbageFileGivesDefaultsAndOverrideIsRead) {
  const AppConfig defaults;
  AppConfig::Load(CommandLine(QStringList{"quillet", "--config=" + dir_.filePath("none.conf"),
                                          "--api-base-url=http://127.0.0.1:5555/"}));
  EXPECT_EQ(AppConfig::Get().base_url_override, "http://127.0.0.1:5555/");
  EXPECT_EQ(AppConfig::Get().test_base_url, defaults.test_base_url);

  const QString path = Write(QByteArray("\x00\x01[[[=\xff\n", 8));
  AppConfig::Load(CommandLine(QStringList{"quillet", "--config=" + path}));
  EXPECT_EQ(AppConfig::Get().kestrun_production_base_url, defaults.kestrun_production_base_url);
}

}  // namespace
}  // namespace quillet
