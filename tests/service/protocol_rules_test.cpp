// The supplier protocol's pure rules: environment selection, the endpoint table, the failure text
// choice and the load levels. Test thread only.
#include "service/request_failure.h"
#include "service/server_load.h"
#include "service/service_endpoint.h"
#include "service/service_environment.h"
#include "service/text_ids.h"
#include "service/user_message.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// The test switch chooses test_base_url whatever the edition. Otherwise the edition chooses its
// production URL. A non-empty base_url_override beats both, with the switch on or off.
TEST(ServiceEnvironment, EditionTestSwitchAndOverrideChooseTheBaseUrl) {
  AppConfig config;
  config.kestrun_production_base_url = QStringLiteral("https://k.example/");
  config.ostler_production_base_url = QStringLiteral("https://o.example/");
  config.test_base_url = QStringLiteral("https://t.example/");
  struct Case {
    ProductEdition edition;
    bool test;
    QString override_url;
    std::string base;
  };
  const Case cases[] = {
      {KestrunEdition, false, {}, "https://k.example/"},
      {KestrunEdition, true, {}, "https://t.example/"},
      {OstlerEdition, false, {}, "https://o.example/"},
      {OstlerEdition, true, {}, "https://t.example/"},
      {KestrunEdition, true, QStringLiteral("http://127.0.0.1:9/"), "http://127.0.0.1:9/"},
      {KestrunEdition, false, QStringLiteral("http://127.0.0.1:9/"), "http://127.0.0.1:9/"},
  };
  // Each case copies the config so an override cannot carry into the next case; an empty override
  // means none.
  for (const Case& c : cases) {
    AppConfig with_override = config;
    with_override.base_url_override = c.override_url;
    const ServiceEnvironment environment =
        ComputeServiceEnvironment(c.edition, c.test, with_override);
    EXPECT_EQ(environment.api_base_url, c.base);
  }
  // Besides the URL, the edition fixes the headers and the settings file. Kestrun sends "en" and
  // "VD" and links purchase_url. Ostler sends empty values and links help_url.
  const ServiceEnvironment kestrun = ComputeServiceEnvironment(KestrunEdition, false, config);
  EXPECT_EQ(kestrun.client_language_value, "en");
  EXPECT_EQ(kestrun.product_line_value, "VD");
  EXPECT_EQ(kestrun.local_settings_file_name, QStringLiteral("VardoPalServerConfig.ini"));
  EXPECT_EQ(kestrun.purchase_link, config.purchase_url);
  const ServiceEnvironment ostler = ComputeServiceEnvironment(OstlerEdition, false, config);
  EXPECT_EQ(ostler.client_language_value, "");
  EXPECT_EQ(ostler.product_line_value, "");
  EXPECT_EQ(ostler.local_settings_file_name, QStringLiteral("OstPalServerConfig2.ini"));
  EXPECT_EQ(ostler.purchase_link, config.help_url);
  // This build is the Kestrun edition, which is why the supplier call tests expect
  // "Client-Language: en" and "Product-Line: VD".
  EXPECT_EQ(kProductEdition, KestrunEdition);
}

// SelectServiceEnvironment sets process-wide state that ApiBaseUrl() reads. The second call runs
// last so the test leaves the production URL selected.
TEST(ServiceEnvironment, TheTestSwitchIsReadFromTheCommandLine) {
  AppConfig config;
  SelectServiceEnvironment(
      CommandLine({QStringLiteral("quillet"), QStringLiteral("--enable-test-environment")}),
      config);
  EXPECT_EQ(ApiBaseUrl(), config.test_base_url.toStdString());
  SelectServiceEnvironment(CommandLine({QStringLiteral("quillet")}), config);
  EXPECT_EQ(ApiBaseUrl(), config.kestrun_production_base_url.toStdString());
}

// EndpointInfoOf must return the entry for the endpoint asked for. DeleteOnFile is the one path
// with a leading '/', which shows up as the "//" target in the supplier call tests. SavedGameCover
// is the one upload.
TEST(ServiceEndpointTable, OnlyTheDeletionPathStartsWithASlash) {
  const ServiceEndpoint all[] = {ServiceEndpoint::TokenVerify,   ServiceEndpoint::ServerMemory,
                                 ServiceEndpoint::ServerReboot,  ServiceEndpoint::ConfigUpdate,
                                 ServiceEndpoint::SavedGameList, ServiceEndpoint::SavedGameRollback,
                                 ServiceEndpoint::DeleteOnFile,  ServiceEndpoint::SavedGameCover};
  for (ServiceEndpoint endpoint : all) {
    const EndpointInfo& info = EndpointInfoOf(endpoint);
    EXPECT_EQ(info.endpoint, endpoint);
    EXPECT_EQ(info.path[0] == '/', endpoint == ServiceEndpoint::DeleteOnFile) << info.path;
    EXPECT_EQ(info.is_upload, endpoint == ServiceEndpoint::SavedGameCover);
  }
}

// The server's text is shown only when the body is a JSON object whose error_msg is a non-blank
// string and whose error_code, if present, is a string. Every other body falls back to the
// connection failure text id: empty, whitespace, numeric fields, truncated JSON, an array or HTML.
TEST(RequestFailureMessage, ShowsTheServerTextOnlyForAnErrorCommonBodyWithAText) {
  struct Case {
    std::string body;
    bool is_text_id;
    QString text;
  };
  const Case cases[] = {
      {R"({"error_code":"E1","error_msg":"Serial expired"})", false,
       QStringLiteral("Serial expired")},
      {"{\"error_code\":\"E1\",\"error_msg\":\"\xE5\xBA\x8F\xE5\x88\x97\"}", false,
       QString::fromUtf8("\xE5\xBA\x8F\xE5\x88\x97")},
      // An ErrorCommon without a usable text: the connection failure text, never an empty one.
      {R"({"other":1})", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_code":"E1","error_msg":""})", true,
       QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_code":"E1","error_msg":"  "})", true,
       QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_code":"E1"})", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_msg":"<b>Serial</b> expired"})", false,
       QStringLiteral("<b>Serial</b> expired")},  // exactly as sent
      {"", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {"<html><body>502 Bad Gateway</body></html>", true,
       QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_code":"E1","error_msg":5})", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_code":7,"error_msg":"x"})", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {R"({"error_msg":"cut)", true, QString::fromLatin1(text_ids::kErrServerConn)},
      {R"(["error_msg"])", true, QString::fromLatin1(text_ids::kErrServerConn)},
  };
  // is_text_id decides which field holds the text, text_id or literal.
  for (const Case& c : cases) {
    const UserMessage message = RequestFailureMessage(c.body);
    EXPECT_EQ(message.is_text_id(), c.is_text_id) << c.body;
    EXPECT_EQ(c.is_text_id ? message.text_id : message.literal, c.text) << c.body;
  }
}

// Each %ls takes the next value in order. A value put in is not scanned again, extra values are
// ignored, and a placeholder without a value stays, as in "%ls %ls" with one value giving "only
// one %ls".
TEST(LanguageTextPlaceholders, StringPlaceholdersAreFilledInOrderOnce) {
  const struct {
    const char* text;
    QStringList values;
    const char* filled;
  } cases[] = {
      {"Range: %ls", {"0.1-5"}, "Range: 0.1-5"},
      {"%ls MB of %ls MB", {"1.5", "20.0"}, "1.5 MB of 20.0 MB"},
      // A value holding the placeholder itself is not filled again.
      {"%ls and %ls", {"%ls", "b"}, "%ls and b"},
      {"no placeholder", {"x"}, "no placeholder"},
      {"%ls %ls", {"only one"}, "only one %ls"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillStringPlaceholders(QString::fromUtf8(c.text), c.values),
              QString::fromUtf8(c.filled))
        << c.text;
}

TEST(ServerLoad, LevelsColoursAndTexts) {
  // Stands in for a language table. Unknown ids come back unchanged, so the failure text id passes
  // through Resolve as itself.
  const auto english = [](const QString& id) {
    if (id == QLatin1String(text_ids::kLowCpu)) return QStringLiteral("Server load low %d%%");
    if (id == QLatin1String(text_ids::kMiddleCpu))
      return QStringLiteral("Server load is good %d%%");
    if (id == QLatin1String(text_ids::kHighCpu))
      return QStringLiteral("The server is overloaded,  'Restart the server immediately' %d%%");
    return id;
  };
  struct Case {
    int percent;
    int level;
    quint32 argb;
    QString text;
  };
  // Level 0 covers 0 to 60, level 1 covers 61 to 84, and level 2 covers 85 to 100. Any reading
  // outside 0 to 100 is level 2 with the failure text. Resolve turns %d into the number and %%
  // into a single %, so 85 ends in "85%".
  const Case cases[] = {
      // Below 0 is no load the supplier can report: a failed reading, as above 100.
      {-3, 2, 0x52FF5B5B, QString::fromLatin1(text_ids::kGetServerInfoFailed)},
      {-1, 2, 0x52FF5B5B, QString::fromLatin1(text_ids::kGetServerInfoFailed)},
      {0, 0, 0x4A34D178, QStringLiteral("Server load low 0%")},
      {60, 0, 0x4A34D178, QStringLiteral("Server load low 60%")},
      {61, 1, 0x47ED9027, QStringLiteral("Server load is good 61%")},
      {84, 1, 0x47ED9027, QStringLiteral("Server load is good 84%")},
      {85, 2, 0x52FF5B5B,
       QStringLiteral("The server is overloaded,  'Restart the server immediately' 85%")},
      {100, 2, 0x52FF5B5B,
       QStringLiteral("The server is overloaded,  'Restart the server immediately' 100%")},
      {101, 2, 0x52FF5B5B, QString::fromLatin1(text_ids::kGetServerInfoFailed)},
      {5000, 2, 0x52FF5B5B, QString::fromLatin1(text_ids::kGetServerInfoFailed)},
  };
  for (const Case& c : cases) {
    const ServerLoad load = ServerLoadFor(c.percent);
    EXPECT_EQ(load.level, c.level) << c.percent;
    EXPECT_EQ(load.argb, c.argb) << c.percent;
    EXPECT_EQ(load.message.Resolve(english), c.text) << c.percent;
  }
  // The icon follows the level: 10 is level 0, 70 is level 1, 90 is level 2.
  EXPECT_EQ(ServerLoadFor(10).icon_file, QStringLiteral("state_normal.svg"));
  EXPECT_EQ(ServerLoadFor(70).icon_file, QStringLiteral("state_warning.svg"));
  EXPECT_EQ(ServerLoadFor(90).icon_file, QStringLiteral("state_error.svg"));
}

}  // namespace
}  // namespace quillet
