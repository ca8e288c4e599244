// Tests of the local supplier emulator itself, driven with the curl tool: what the other tests
// rely on — it answers well-formed calls, refuses protocol breaks and wrong serials with the
// right status and a journal entry saying why, journals raw targets and header lines, keeps its
// state, injects faults, and serves HTTPS with the test CA only. Runs on the test thread.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

#include "emulator/curl_runner.h"
#include "support/supplier_emulator.h"

namespace quillet::test {
namespace {

// Targets are relative to base_url(), which ends with a slash, so these paths have no leading one.
const QString kMemoryPath = "api/pw_supplier/v1/server/memory";
const QString kRollbackPath = "api/pw_supplier/v1/server/saved_game/action/rollback";
const QString kCoverPath = "api/pw_supplier/v1/server/saved_game/action/cover";
// The only path with a leading slash: appended to base_url() it gives the "//api" target
// DeleteOnFile expects, which curl keeps only with --path-as-is.
const QString kDeletePath = "/api/pw_supplier/v1/server/delete/onfile";
const QString kConfigPath = "api/pw_supplier/v1/server/config/update";

// The smallest valid ZIP archive: an end-of-central-directory record alone.
const QByteArray kEmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

// Request-layer header lines with no space after the colon, in the order Client-Language,
// Product-Line, Token; the user agent value sits at index 1, which one broken case overwrites.
QStringList RequestLayerHeaders(const QString& serial) {
  return {"-A", SupplierEmulator::ValidUserAgent(),
          "-H", "Client-Language:en",
          "-H", "Product-Line:VD",
          "-H", "Token:" + serial};
}

// Upload header lines with a space after the colon and Token first; the broken cases show the
// emulator accepts this form only on the upload endpoint.
QStringList UploadHeaders(const QString& serial) {
  return {"-A", SupplierEmulator::ValidUserAgent(),
          "-H", "Token: " + serial,
          "-H", "Client-Language: en",
          "-H", "Product-Line: VD"};
}

// Writes the bytes into the scratch folder and returns the full path for a curl "@file" argument;
// a failed open is recorded as a test failure.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return file.fileName();
}

// One row per endpoint: the journal name, the curl arguments, which header form to send, and the
// raw target the journal must show.
struct EndpointCall {
  const char* endpoint;
  // curl arguments after the headers, given the emulator's base URL and a scratch folder.
  std::function<QStringList(const QString& base, const QTemporaryDir& dir)> arguments;
  bool upload;
  QString expected_target;
};

// Built once on first use; the lambdas take the base URL per call because each test's emulator has
// its own port.
const QList<EndpointCall>& WellFormedCalls() {
  static const QList<EndpointCall> calls = {
      {"TokenVerify",
       [](const QString& base, const QTemporaryDir&) {
         return QStringList{base + "api/pw_supplier/v1/token/verify"};
       },
       false, "/api/pw_supplier/v1/token/verify"},
      {"ServerMemory",
       [](const QString& base, const QTemporaryDir&) { return QStringList{base + kMemoryPath}; },
       false, "/" + kMemoryPath},
      {"ServerReboot",
       [](const QString& base, const QTemporaryDir&) {
         // An empty -d turns the request into a POST with an empty body.
         return QStringList{"-d", "", base + "api/pw_supplier/v1/server/reboot"};
       },
       false, "/api/pw_supplier/v1/server/reboot"},
      {"ConfigUpdate",
       [](const QString& base, const QTemporaryDir&) {
         // --data-binary sends the body unchanged, with its quotes, space, ampersand and the
         // "config=" prefix the emulator requires.
         return QStringList{"--data-binary", "config=(A=1,B=\"x y\")&C", base + kConfigPath};
       },
       false, "/" + kConfigPath},
      {"SavedGameList",
       [](const QString& base, const QTemporaryDir&) {
         return QStringList{base + "api/pw_supplier/v1/server/saved_game"};
       },
       false, "/api/pw_supplier/v1/server/saved_game"},
      {"SavedGameRollback",
       [](const QString& base, const QTemporaryDir&) {
         // The save password goes already percent-encoded; the raw form is refused in the broken
         // cases.
         return QStringList{"--data-binary", "saved_game_pwd=k3%2FVx%2B9a%3D%3D",
                            base + kRollbackPath};
       },
       false, "/" + kRollbackPath},
      {"DeleteOnFile",
       [](const QString& base, const QTemporaryDir&) {
         // The empty -d gives a zero-length body, and -X DELETE overrides the POST method that -d
         // would choose.
         return QStringList{"-X", "DELETE", "-d", "", "--path-as-is", base + kDeletePath};
       },
       false, "/" + kDeletePath},
      {"SavedGameCover",
       [](const QString& base, const QTemporaryDir& dir) {
         // -F sends a multipart form with the file under the field name "file", the only name the
         // emulator accepts.
         return QStringList{
             "-F", QStringLiteral("file=@%1").arg(WriteFile(dir, "PalSavedInfo.zip", kEmptyZip)),
             base + kCoverPath};
       },
       true, "/" + kCoverPath},
  };
  return calls;
}

// Reset before each call keeps the journal to exactly the one entry that call produced.
TEST(SupplierEmulatorTest, AnswersEveryWellFormedCallAndJournalsItsRawTarget) {
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  QTemporaryDir dir;
  for (const auto& call : WellFormedCalls()) {
    SCOPED_TRACE(call.endpoint);
    ASSERT_TRUE(emulator.Reset());
    QStringList headers =
        call.upload ? UploadHeaders(emulator.serial()) : RequestLayerHeaders(emulator.serial());
    // Header arguments come first, then the endpoint's own arguments, which end with the URL.
    CurlResult result = RunCurl(headers + call.arguments(emulator.base_url(), dir));
    ASSERT_EQ(result.exit_code, 0) << result.error_text.toStdString();
    EXPECT_EQ(result.status, 200) << result.body.toStdString();
    auto journal = emulator.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].endpoint, call.endpoint);
    EXPECT_EQ(journal[0].target, call.expected_target);
    EXPECT_EQ(journal[0].verdict, "ok");
    EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join("\n").toStdString();
    EXPECT_EQ(journal[0].status, 200);
  }
}

// Sends the no-space header form and checks that the journal keeps the raw request line and header
// lines as sent, not normalized.
TEST(SupplierEmulatorTest, KeepsHeaderLinesInOrderWithTheirSpacing) {
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  CurlResult result = RunCurl(
      RequestLayerHeaders(emulator.serial()) +
      QStringList{"-X", "DELETE", "-d", "", "--path-as-is", emulator.base_url() + kDeletePath});
  ASSERT_EQ(result.status, 200) << result.body.toStdString();
  auto journal = emulator.Journal();
  ASSERT_EQ(journal.size(), 1);
  const JournalEntry& entry = journal[0];
  // The request line keeps the doubled slash, so the journal holds the raw target rather than a
  // cleaned path.
  EXPECT_TRUE(
      entry.head.startsWith("DELETE //api/pw_supplier/v1/server/delete/onfile HTTP/1.1\r\n"))
      << entry.head.toStdString();
  QStringList lines = entry.RawHeaderLines();
  qsizetype language = lines.indexOf("Client-Language:en");
  qsizetype product = lines.indexOf("Product-Line:VD");
  qsizetype token = lines.indexOf("Token:" + emulator.serial());
  ASSERT_GE(language, 0) << lines.join("|").toStdString();
  // curl emits custom -H lines in the order given, so the three lines must be adjacent and in that
  // order.
  EXPECT_EQ(product, language + 1);
  EXPECT_EQ(token, language + 2);
  EXPECT_EQ(entry.Header("Token"), emulator.serial());
  // Header() gives the value, while the raw head must still hold the line with no space after the
  // colon.
  EXPECT_TRUE(entry.head.contains("\r\nToken:" + emulator.serial().toUtf8() + "\r\n"));
}

// A request that breaks the protocol or carries a bad serial, with the status and journal verdict
// it must draw.
struct BrokenCall {
  const char* name;
  std::function<QStringList(const SupplierEmulator&, const QTemporaryDir&)> arguments;
  int status;
  QString verdict;
  QString reason;  // a fragment of the journaled violation (empty for a refused serial)
};

TEST(SupplierEmulatorTest, RefusesProtocolBreaksAndWrongSerialsWithAReason) {
  const QList<BrokenCall> cases = {
      {"wrong serial",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // A serial the emulator does not know draws 401 with no protocol violation recorded.
         return RequestLayerHeaders("not-" + e.serial()) + QStringList{e.base_url() + kMemoryPath};
       },
       401, "unauthorized", ""},
      {"no serial",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         return QStringList{"-A",
                            SupplierEmulator::ValidUserAgent(),
                            "-H",
                            "Client-Language:en",
                            "-H",
                            "Product-Line:VD",
                            e.base_url() + kMemoryPath};
       },
       401, "unauthorized", ""},
      {"space after the colon",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // The spaced upload header form on a non-upload endpoint is a protocol break, reported
         // against the Client-Language line.
         return UploadHeaders(e.serial()) + QStringList{e.base_url() + kMemoryPath};
       },
       400, "protocol_error", "should be \"Client-Language:en\""},
      {"headers out of order",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         return QStringList{"-A",
                            SupplierEmulator::ValidUserAgent(),
                            "-H",
                            "Token:" + e.serial(),
                            "-H",
                            "Client-Language:en",
                            "-H",
                            "Product-Line:VD",
                            e.base_url() + kMemoryPath};
       },
       400, "protocol_error", "header order"},
      {"header name case",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         return QStringList{"-A",
                            SupplierEmulator::ValidUserAgent(),
                            "-H",
                            "client-language:en",
                            "-H",
                            "Product-Line:VD",
                            "-H",
                            "Token:" + e.serial(),
                            e.base_url() + kMemoryPath};
       },
       400, "protocol_error", "exact case"},
      {"user agent of another form",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         QStringList args = RequestLayerHeaders(e.serial());
         // Index 1 is the value after -A, so only the user agent changes.
         args[1] = "PC/Windows/windows10/10/Kestrun-PC/2.13.0/SHORT/zh_cn";
         return args + QStringList{e.base_url() + kMemoryPath};
       },
       400, "protocol_error", "User-Agent"},
      {"deletion path folded to one slash",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // mid(1) drops the leading slash, so the target has a single slash and DeleteOnFile is
         // not found: 404, not 400.
         return RequestLayerHeaders(e.serial()) +
                QStringList{"-X", "DELETE", "-d", "", e.base_url() + kDeletePath.mid(1)};
       },
       404, "protocol_error", "DeleteOnFile is at \"//api"},
      {"query on a GET without parameters",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // A bare "?" with nothing after it still counts as a query on an endpoint that takes
         // none.
         return RequestLayerHeaders(e.serial()) + QStringList{e.base_url() + kMemoryPath + "?"};
       },
       400, "protocol_error", "query"},
      {"wrong method",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // -d makes curl POST to an endpoint that takes GET, which gives 405.
         return RequestLayerHeaders(e.serial()) + QStringList{"-d", "", e.base_url() + kMemoryPath};
       },
       405, "protocol_error", "takes GET"},
      {"rollback pwd not percent-encoded",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // The raw "/", "+" and "=" here are the ones the well-formed rollback call sends
         // percent-encoded.
         return RequestLayerHeaders(e.serial()) +
                QStringList{"--data-binary",
                            "saved_game_pwd=k3/Vx+9a==", e.base_url() + kRollbackPath};
       },
       400, "protocol_error", "percent-encoded"},
      {"config body without its name",
       [](const SupplierEmulator& e, const QTemporaryDir&) {
         // The body lacks the leading "config=" name the emulator requires.
         return RequestLayerHeaders(e.serial()) +
                QStringList{"--data-binary", "A=1", e.base_url() + kConfigPath};
       },
       400, "protocol_error", "config="},
      {"upload in another form field",
       [](const SupplierEmulator& e, const QTemporaryDir& dir) {
         // The ZIP itself is valid; only the form field name differs from "file".
         return UploadHeaders(e.serial()) +
                QStringList{"-F", "archive=@" + WriteFile(dir, "PalSavedInfo.zip", kEmptyZip),
                            e.base_url() + kCoverPath};
       },
       400, "protocol_error", "form field"},
      {"upload that is not a ZIP archive",
       [](const SupplierEmulator& e, const QTemporaryDir& dir) {
         return UploadHeaders(e.serial()) +
                QStringList{"-F", "file=@" + WriteFile(dir, "PalSavedInfo.zip", "plain text"),
                            e.base_url() + kCoverPath};
       },
       400, "protocol_error", "not a ZIP"},
      {"upload header lines without a space",
       [](const SupplierEmulator& e, const QTemporaryDir& dir) {
         // The no-space request-layer header form on the upload endpoint, which wants a space
         // after each colon.
         return RequestLayerHeaders(e.serial()) +
                QStringList{"-F", "file=@" + WriteFile(dir, "PalSavedInfo.zip", kEmptyZip),
                            e.base_url() + kCoverPath};
       },
       400, "protocol_error", "lacks the space"},
  };
  // One emulator serves all cases; Reset between them keeps each journal to one entry.
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  QTemporaryDir dir;
  for (const auto& broken : cases) {
    SCOPED_TRACE(broken.name);
    ASSERT_TRUE(emulator.Reset());
    CurlResult result = RunCurl(broken.arguments(emulator, dir));
    ASSERT_EQ(result.exit_code, 0) << result.error_text.toStdString();
    EXPECT_EQ(result.status, broken.status);
    // Every refusal must carry a JSON body with error_code and error_msg strings, whatever the
    // status.
    QJsonObject error = QJsonDocument::fromJson(result.body).object();
    EXPECT_TRUE(error.value("error_msg").isString()) << result.body.toStdString();
    EXPECT_TRUE(error.value("error_code").isString()) << result.body.toStdString();
    auto journal = emulator.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].status, broken.status);
    EXPECT_EQ(journal[0].verdict, broken.verdict);
    // Refused serials are journaled without violations, since the request itself follows the
    // protocol.
    if (broken.reason.isEmpty()) {
      EXPECT_TRUE(journal[0].violations.isEmpty());
    } else {
      EXPECT_TRUE(journal[0].violations.join("\n").contains(broken.reason))
          << journal[0].violations.join("\n").toStdString();
    }
    // No refused call may change state: the sum of reboots, rollbacks, config updates and uploads
    // stays 0.
    QJsonObject state = emulator.State();
    EXPECT_EQ(state.value("reboots").toInt() + state.value("rollbacks").toInt() +
                  state.value("config_updates").toInt() + state.value("uploads").toArray().size(),
              0);
  }
}

// Sets state, drives calls that read and change it, then checks that state, the kept upload file
// and its journal entry agree.
TEST(SupplierEmulatorTest, KeepsStateThatTestsSetAndCallsChange) {
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  ASSERT_TRUE(emulator.SetMemoryPercent(87));
  // Saves are listed in the order given, not sorted by name, as the checks on "Second" and "p 1"
  // show.
  ASSERT_TRUE(emulator.SetSaves({{"Second", "p/2+"}, {"First", "p 1"}}));
  const QString serial = emulator.serial();
  const QString base = emulator.base_url();

  CurlResult memory = RunCurl(RequestLayerHeaders(serial) + QStringList{base + kMemoryPath});
  EXPECT_EQ(QJsonDocument::fromJson(memory.body).object().value("memory_percent").toInt(), 87);
  CurlResult list = RunCurl(RequestLayerHeaders(serial) +
                            QStringList{base + "api/pw_supplier/v1/server/saved_game"});
  QJsonArray saves = QJsonDocument::fromJson(list.body).object().value("saved_game_list").toArray();
  ASSERT_EQ(saves.size(), 2);
  EXPECT_EQ(saves[0].toObject().value("saved_game_name").toString(), "Second");
  EXPECT_EQ(saves[1].toObject().value("saved_game_pwd").toString(), "p 1");

  // "p%2F2%2B" decodes to "p/2+", the password of the save "Second", so this rollback succeeds and
  // is counted.
  CurlResult rollback =
      RunCurl(RequestLayerHeaders(serial) +
              QStringList{"--data-binary", "saved_game_pwd=p%2F2%2B", base + kRollbackPath});
  EXPECT_EQ(rollback.status, 200);
  // A password matching no save gives 404 and is not counted, which the rollback count of 1 below
  // confirms.
  CurlResult unknown =
      RunCurl(RequestLayerHeaders(serial) +
              QStringList{"--data-binary", "saved_game_pwd=gone", base + kRollbackPath});
  EXPECT_EQ(unknown.status, 404);
  // The quoted value contains "&" and "=", which must reach the stored config without the body
  // being split on them.
  const QByteArray config = "config=(Difficulty=None,ServerName=\"a&b=c d\")";
  RunCurl(RequestLayerHeaders(serial) + QStringList{"--data-binary", config, base + kConfigPath});

  QTemporaryDir dir;
  // 5000 filler bytes follow the end record and the first four bytes are overwritten, giving a
  // larger file the emulator still accepts as a ZIP.
  QByteArray archive = kEmptyZip + QByteArray(5000, 'z');
  archive.replace(0, 4, QByteArray("PK\x03\x04", 4));
  QString archive_path = WriteFile(dir, "PalSavedInfo.zip", archive);
  CurlResult upload = RunCurl(UploadHeaders(serial) +
                              QStringList{"-F", "file=@" + archive_path, base + kCoverPath});
  EXPECT_EQ(QJsonDocument::fromJson(upload.body).object().value("success").toInt(), 1);

  QJsonObject state = emulator.State();
  EXPECT_EQ(state.value("rollbacks").toInt(), 1);
  EXPECT_EQ(state.value("last_rollback_pwd").toString(), "p/2+");
  EXPECT_EQ(state.value("config_updates").toInt(), 1);
  // The stored config is base64 of the body after its 7-character "config=" prefix.
  EXPECT_EQ(QByteArray::fromBase64(state.value("last_config_base64").toString().toLatin1()),
            config.mid(7));
  QJsonArray uploads = state.value("uploads").toArray();
  ASSERT_EQ(uploads.size(), 1);
  const QString digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
  EXPECT_EQ(uploads[0].toObject().value("sha256").toString(), digest);
  // The emulator keeps each upload on disk, and the file at the path in state must hold the exact
  // bytes sent.
  QFile kept(uploads[0].toObject().value("path").toString());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), archive);
  auto journal = emulator.Journal();
  ASSERT_FALSE(journal.isEmpty());
  // The last journal entry is the upload, with one multipart part whose digest and file name match
  // what curl sent.
  ASSERT_EQ(journal.back().parts.size(), 1);
  EXPECT_EQ(journal.back().parts[0].sha256, digest);
  EXPECT_EQ(journal.back().parts[0].filename, "PalSavedInfo.zip");
}

// For each fault on ServerMemory, checks curl's exit code, the status and body, that the journal
// marks the fault, and that it records a drop only when the fault drops.
TEST(SupplierEmulatorTest, InjectsFaultsPerEndpoint) {
  struct FaultCase {
    const char* name;
    Fault fault;
    int curl_exit;  // 0, 52 (empty reply) or 18 (partial body)
    int status;
    QByteArray body;  // expected body; empty with an empty expectation
  };
  const QList<FaultCase> cases = {
      {"ErrorCommon", Fault::ErrorCommon(503, "Server busy", "E42"), 0, 503,
       R"({"error_code":"E42","error_msg":"Server busy"})"},
      {"HTML page", Fault::Html(502), 0, 502, Fault::Html(502).body},
      {"empty body", Fault::Empty(500), 0, 500, ""},
      {"200 with an empty body", Fault::Empty(200), 0, 200, ""},
      {"dropped connection", Fault::Drop(), 52, 0, ""},
      {"short delay, normal answer", Fault::Delay(200), 0, 200, R"({"memory_percent":45})"},
      {"truncated body",
       [] {
         // Cutting the body at byte 5 ends the transfer early, so curl exits with 18 after the 200
         // status was already read.
         Fault fault = Fault::Body(200, R"({"memory_percent":45})");
         fault.truncate_at = 5;
         return fault;
       }(),
       18, 200, ""},
  };
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  const QStringList memory_call =
      RequestLayerHeaders(emulator.serial()) + QStringList{emulator.base_url() + kMemoryPath};
  for (const auto& fault_case : cases) {
    SCOPED_TRACE(fault_case.name);
    ASSERT_TRUE(emulator.Reset());
    ASSERT_TRUE(emulator.SetFault("ServerMemory", fault_case.fault));
    CurlResult result = RunCurl(memory_call);
    EXPECT_EQ(result.exit_code, fault_case.curl_exit) << result.error_text.toStdString();
    EXPECT_EQ(result.status, fault_case.status);
    // When curl fails, the body file may hold part of the body or nothing, so the body is compared
    // only on success.
    if (fault_case.curl_exit == 0) {
      EXPECT_EQ(result.body, fault_case.body);
    }
    auto journal = emulator.Journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].dropped, fault_case.fault.drop);
    // Every faulted answer, dropped or not, is journaled with a "fault" key in its JSON.
    EXPECT_TRUE(journal[0].json.contains("fault"));
    // The fault belongs to ServerMemory only.
    CurlResult other =
        RunCurl(RequestLayerHeaders(emulator.serial()) +
                QStringList{emulator.base_url() + "api/pw_supplier/v1/token/verify"});
    // The token verify call has no fault set and still answers 200 while ServerMemory is faulted.
    EXPECT_EQ(other.status, 200);
  }
}

TEST(SupplierEmulatorTest, FaultWithACountAppliesThatOftenThenTheNormalAnswerReturns) {
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  // count = 1 limits the fault to one answer; "*" sets it for every endpoint.
  Fault fault = Fault::ErrorCommon(500, "once");
  fault.count = 1;
  ASSERT_TRUE(emulator.SetFault("*", fault));
  const QStringList call =
      RequestLayerHeaders(emulator.serial()) + QStringList{emulator.base_url() + kMemoryPath};
  // The first call uses up the fault, and the second gets the normal 200.
  EXPECT_EQ(RunCurl(call).status, 500);
  EXPECT_EQ(RunCurl(call).status, 200);
}

TEST(SupplierEmulatorTest, RecordsAProtocolBreakEvenWhenAFaultAnswers) {
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  ASSERT_TRUE(emulator.SetFault("ServerMemory", Fault::Empty(200)));
  // Spaced header lines on a request-layer endpoint are a protocol break; the fault still answers,
  // and the journal keeps both the fault verdict and the violations.
  RunCurl(UploadHeaders(emulator.serial()) + QStringList{emulator.base_url() + kMemoryPath});
  auto journal = emulator.Journal();
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].verdict, "fault");
  EXPECT_FALSE(journal[0].violations.isEmpty());
}

TEST(SupplierEmulatorTest, ServesHttpsOnlyToClientsThatTrustItsCertificate) {
  struct TlsCase {
    const char* certificate;
    int curl_exit;  // 0 or 60 (peer certificate refused)
  };
  // Only the "server" certificate passes curl's check against the test CA; the other two are
  // refused with exit 60.
  for (const TlsCase& tls_case :
       {TlsCase{"server", 0}, TlsCase{"untrusted-server", 60}, TlsCase{"wrong-host", 60}}) {
    SCOPED_TRACE(tls_case.certificate);
    SupplierEmulator::Options options;
    options.tls = true;
    options.certificate = tls_case.certificate;
    SupplierEmulator emulator(options);
    ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
    ASSERT_TRUE(emulator.base_url().startsWith("https://127.0.0.1:"));
    CurlResult result = RunCurl(
        RequestLayerHeaders(emulator.serial()) +
        QStringList{"--cacert", SupplierEmulator::CaFile(), emulator.base_url() + kMemoryPath});
    EXPECT_EQ(result.exit_code, tls_case.curl_exit) << result.error_text.toStdString();
    auto journal = emulator.Journal();
    if (tls_case.curl_exit == 0) {
      EXPECT_EQ(result.status, 200);
      ASSERT_EQ(journal.size(), 1);
      EXPECT_TRUE(journal[0].tls);
    } else {
      // A refused handshake never reaches HTTP, so nothing is journaled.
      EXPECT_TRUE(journal.isEmpty());
    }
  }
}

TEST(SupplierEmulatorTest, HonoursABasePath) {
  SupplierEmulator::Options options;
  // The base path becomes part of base_url(), and the doubled-slash target follows it unchanged.
  options.base_path = "/gateway/";
  SupplierEmulator emulator(options);
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  EXPECT_TRUE(emulator.base_url().endsWith("/gateway/"));
  CurlResult result = RunCurl(
      RequestLayerHeaders(emulator.serial()) +
      QStringList{"-X", "DELETE", "-d", "", "--path-as-is", emulator.base_url() + kDeletePath});
  EXPECT_EQ(result.status, 200) << result.body.toStdString();
  auto journal = emulator.Journal();
  ASSERT_EQ(journal.size(), 1);
  // base_url() ends with "/gateway/" and kDeletePath starts with "/", giving "/gateway//api..."
  // exactly as --path-as-is sends it.
  EXPECT_EQ(journal[0].target, "/gateway//api/pw_supplier/v1/server/delete/onfile");
}

}  // namespace
}  // namespace quillet::test
