// The request layer and the HTTP library against the supplier emulator over loopback HTTP and
// HTTPS: what arrives on the wire (from the emulator's journal), the ok rules, the log records,
// TLS verification, limits, failures and concurrent calls. Requests are posted from the test
// thread, which plays the UI thread; transfers run on the blocking pool.
#include "base/app_config.h"
#include "net/easy_http_request.h"
#include "net/http_lib.h"
#include "net/request_loop.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

// Relative path with no leading slash, so joining it to the emulator's base URL gives a single
// slash; every test that sets a fault on the "ServerMemory" endpoint requests this path.
constexpr char kMemoryPath[] = "api/pw_supplier/v1/server/memory";

// DoJsonRequestAsync fills this model from the reply body, and ReadFields maps the one JSON key
// onto the field.
class MemoryModel : public JsonModel {
 public:
  // Starts at -7, a value no case sends, so the parse table can tell a model left untouched from
  // one that was filled.
  int memory_percent = -7;

 protected:
  void ReadFields(JsonFieldReader& reader) override {
    // Only this key is read; a string value for it or a cut-off body makes the whole parse fail
    // and leaves -7 in place.
    reader.Field("memory_percent", &memory_percent);
  }
};

class HttpTransfer : public ::testing::Test {
 protected:
  // Short stall and connect limits keep the failing cases quick. The config is global, so TearDown
  // puts the defaults back for the next test.
  void SetUp() override {
    AppConfig config;
    config.stall_timeout_seconds = 2;
    config.connect_timeout_seconds = 5;
    AppConfig::Set(config);
    // The header test compares the User-Agent that arrives against ValidUserAgent, so the
    // library's global agent must be set before any transfer.
    libcurlSetUserAgent(SupplierEmulator::ValidUserAgent().toStdString(), "VD");
    // An ASSERT in SetUp stops the test body from running when the emulator could not start, and
    // reports the emulator's error.
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
  }
  void TearDown() override { AppConfig::Set(AppConfig()); }

  // Builds a request aimed only at the emulator. The headers are added out of name order so the
  // header test can see them sorted on the wire.
  std::shared_ptr<EasyHttpRequest> Request(const std::string& path, RequestMethod method) {
    auto request = EasyHttpRequest::Create(path, method);
    request->SetHosts({emulator_.base_url().toStdString()});
    request->AddHeader("Token", emulator_.serial().toStdString());
    request->AddHeader("Product-Line", "VD");
    request->AddHeader("Client-Language", "en");
    return request;
  }

  // arrived is the loop's stop condition. The body is copied inside the callback so the test never
  // holds the callback's pointer after it returns.
  struct Reply {
    bool arrived = false;
    bool ok = false;
    std::string body;
  };
  Reply Run(const std::shared_ptr<EasyHttpRequest>& request) {
    Reply reply;
    // reply is captured by reference, which works because RunUntil keeps this frame alive until
    // arrived is set. If DoRequestAsync returns false, RunUntil ends only by its 60 s guard.
    EXPECT_TRUE(request->DoRequestAsync([&reply](bool ok, const std::string* body) {
      reply = {true, ok, *body};
    }));
    loop_.RunUntil([&] { return reply.arrived; });
    return reply;
  }
  struct JsonReply {
    bool arrived = false;
    bool ok = false;
    std::shared_ptr<MemoryModel> model;
  };
  JsonReply RunJson(const std::shared_ptr<EasyHttpRequest>& request) {
    JsonReply reply;
    // The model is made here and handed in, so the callback must give back this same object,
    // filled in place.
    auto model = std::make_shared<MemoryModel>();
    EXPECT_TRUE(request->DoJsonRequestAsync<MemoryModel>(
        model, [&reply](bool ok, std::shared_ptr<MemoryModel> filled) {
          reply = {true, ok, filled};
        }));
    loop_.RunUntil([&] { return reply.arrived; });
    EXPECT_EQ(reply.model, model);  // the caller's own object comes back
    return reply;
  }

  // loop_ is declared first, so the QCoreApplication and the UI-thread registration exist before
  // the emulator is constructed, and the emulator is destroyed first.
  test::RequestLoop loop_;
  SupplierEmulator emulator_;
};

TEST_F(HttpTransfer, HeaderBlockArrivesInNameOrderWithoutSpaceAfterTheColon) {
  const Reply reply = Run(Request("api/pw_supplier/v1/token/verify", RequestMethod::GET));
  EXPECT_TRUE(reply.ok);
  const auto journal = emulator_.Journal();
  // Exactly one journal entry: the call put one request on the wire.
  ASSERT_EQ(journal.size(), 1);
  const QStringList lines = journal[0].RawHeaderLines();
  const QString token_line = QStringLiteral("Token:") + emulator_.serial();
  // The headers were added as Token, Product-Line, Client-Language. On the wire they must be
  // adjacent lines in name order (Client-Language, Product-Line, Token), each with no space after
  // the colon.
  const qsizetype language = lines.indexOf(QStringLiteral("Client-Language:en"));
  const qsizetype product = lines.indexOf(QStringLiteral("Product-Line:VD"));
  const qsizetype token = lines.indexOf(token_line);
  // An ASSERT is used because the index arithmetic below means nothing when the first line is
  // missing; the joined lines show what did arrive.
  ASSERT_GE(language, 0) << lines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(product, language + 1);
  EXPECT_EQ(token, product + 1);
  EXPECT_EQ(journal[0].Header(QStringLiteral("User-Agent")), SupplierEmulator::ValidUserAgent());
  // violations holds the emulator's own complaints about the form of the request and must be
  // empty.
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
}

TEST_F(HttpTransfer, TargetsAndBodiesAreSentAsBuilt) {
  // GET without parameters: no "?"; with parameters: sorted, empty ones dropped.
  Run(Request(kMemoryPath, RequestMethod::GET));
  auto with_query = Request(kMemoryPath, RequestMethod::GET);
  with_query->AddParam("z", "1");
  with_query->AddParam("a", "x");
  // The parameters are added as z, a, m. The empty m vanishes, which leaves the target "?a=x&z=1"
  // expected below.
  with_query->AddParam("m", "");
  Run(with_query);
  // POST whose only parameter is empty: an empty body.
  auto empty_post = Request("api/pw_supplier/v1/server/reboot", RequestMethod::POST);
  empty_post->AddParam("config", "");
  Run(empty_post);
  // A host ending in "/" and a path starting with "/": "//" is kept.
  Run(Request("/api/pw_supplier/v1/server/delete/onfile", RequestMethod::DELETE));

  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 4);
  EXPECT_EQ(journal[0].target, QStringLiteral("/api/pw_supplier/v1/server/memory"));
  EXPECT_EQ(journal[1].target, QStringLiteral("/api/pw_supplier/v1/server/memory?a=x&z=1"));
  EXPECT_EQ(journal[2].method, QStringLiteral("POST"));
  // A body size of 0 shows that a parameter set that is all empty produces no body at all, not
  // "config=".
  EXPECT_EQ(journal[2].body_size, 0);
  EXPECT_EQ(journal[3].method, QStringLiteral("DELETE"));
  EXPECT_EQ(journal[3].target, QStringLiteral("//api/pw_supplier/v1/server/delete/onfile"));
  EXPECT_EQ(journal[3].body_size, 0);
  // Status is checked only for entries 0, 2 and 3; the query request is judged by its target
  // alone.
  for (int i : {0, 2, 3}) EXPECT_EQ(journal[i].status, 200) << journal[i].target.toStdString();
}

TEST_F(HttpTransfer, OkFollowsStatusAndParseWithTheirLogRecords) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    bool ok;
    int percent;  // the model's value afterwards (-7: untouched)
    // Whether the "Parse json failed" log record is expected.
    bool parse_record;
  };
  // ok needs both status 200 and a body that parses or is empty. A 500 is never ok, yet its
  // parsable body still fills the model (12).
  const Case cases[] = {
      {"200 with JSON", Fault::Body(200, "{\"memory_percent\":45}"), true, 45, false},
      {"200 with empty body", Fault::Empty(200), true, -7, false},
      {"200 with HTML", Fault::Html(200), false, -7, true},
      {"200 with wrong type", Fault::Body(200, "{\"memory_percent\":\"45\"}"), false, -7, true},
      {"500 with a parsable body", Fault::Body(500, "{\"memory_percent\":12}"), false, 12, false},
      {"500 with HTML", Fault::Html(500), false, -7, true},
      {"truncated JSON", Fault::Body(200, "{\"memory_percent\":4"), false, -7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row sets a fault, so dereferencing the optional is defined here.
    ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerMemory"), *c.fault));
    // A fresh capture per row clears the shared record list, so each row's log checks see only its
    // own request.
    test::LogCapture log;
    const JsonReply reply = RunJson(Request(kMemoryPath, RequestMethod::GET));
    EXPECT_EQ(reply.ok, c.ok);
    EXPECT_EQ(reply.model->memory_percent, c.percent);
    // The parse record appears only for non-empty bodies the model cannot read, whatever the
    // status: HTML under 500 logs it, and a parsable 500 body does not.
    EXPECT_EQ(log.AnyContains(QStringLiteral("DoJsonRequestAsync: api/pw_supplier/v1/server/"
                                             "memory Parse json failed, error: ")),
              c.parse_record)
        << log.All().toStdString();
    // Full URL plus ",ret = 500". It is expected for both 500 rows and for no 200 row.
    const QString warning = QStringLiteral("urlfullpath=") + emulator_.base_url() +
                            QLatin1String(kMemoryPath) + QStringLiteral(",ret = 500");
    EXPECT_EQ(log.Contains(warning), c.fault->status == 500) << log.All().toStdString();
  }
}

TEST_F(HttpTransfer, ErrorBodiesComeBackWithTheFailure) {
  // A 403 reply that carries "No rights": on failure the callback still receives the reply body.
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerReboot"),
                                 Fault::ErrorCommon(403, QStringLiteral("No rights"))));
  const Reply reply = Run(Request("api/pw_supplier/v1/server/reboot", RequestMethod::POST));
  EXPECT_FALSE(reply.ok);
  EXPECT_NE(reply.body.find("No rights"), std::string::npos) << reply.body;
}

TEST_F(HttpTransfer, BrokenRepliesFailWithStatusZeroAndNeverLogTheSerial) {
  // Keeps the fixture's 2 s stall limit and only lowers the reply cap to 64 KiB, which the 1 MiB
  // body below exceeds sixteen times.
  AppConfig config = AppConfig::Get();
  config.max_reply_bytes = 64 * 1024;
  AppConfig::Set(config);
  Fault huge = Fault::Body(200, QByteArray(1024, 'x'));
  huge.body_repeat = 1024;  // 1 MiB
  Fault truncated = Fault::Body(200, QByteArray("{\"memory_percent\": 45}"));
  // A cut body counts as a transfer failure, not a parse failure: this row expects status 0 and an
  // empty body like the others.
  truncated.truncate_at = 5;
  Fault stalled = Fault::Body(200, QByteArray("{\"memory_percent\": 45}"));
  // Far beyond the stall limit (2 s here): the answer stops moving half-way.
  stalled.stall_body_ms = 15000;
  const std::pair<const char*, Fault> cases[] = {{"over the cap", huge},
                                                 {"truncated", truncated},
                                                 {"dropped", Fault::Drop()},
                                                 {"stalled", stalled}};
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerMemory"), fault));
    test::LogCapture log;
    auto request = Request(kMemoryPath, RequestMethod::GET);
    const Reply reply = Run(request);
    EXPECT_FALSE(reply.ok);
    // In all four cases the recorded status is 0, even where the emulator began a 200 reply: a
    // transfer that does not complete reports no HTTP status.
    EXPECT_EQ(request->last_http_ret_code(), 0);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_TRUE(log.AnyContains(QStringLiteral(",ret = 0"))) << log.All().toStdString();
    // The serial travels as the Token header, and no log record may contain it.
    EXPECT_FALSE(log.AnyContains(emulator_.serial())) << log.All().toStdString();
  }
}

// Small limits so that the cases stay quick: nothing may stop moving for 1 s, the still-waiting
// notice comes after 1 s, and the answer wait is given per case.
AppConfig SlowAnswerConfig(int answer_wait_seconds, int action_answer_wait_seconds) {
  // Starts from the current config so the connect limit is kept; only the four wait-related fields
  // change.
  AppConfig config = AppConfig::Get();
  config.stall_timeout_seconds = 1;
  config.answer_notice_seconds = 1;
  config.answer_wait_seconds = answer_wait_seconds;
  config.action_answer_wait_seconds = action_answer_wait_seconds;
  return config;
}

TEST_F(HttpTransfer, AnAnswerSlowerThanTheStallLimitIsWaitedForWithOneNotice) {
  struct Case {
    const char* name;
    const char* endpoint;
    const char* path;
    RequestMethod method;
    // Selects which limit applies: kQuick uses answer_wait_seconds and kAction uses
    // action_answer_wait_seconds, as the rows of the next test show.
    AnswerWait wait;
  };
  const Case cases[] = {
      {"reading", "ServerMemory", kMemoryPath, RequestMethod::GET, AnswerWait::kQuick},
      {"restart", "ServerReboot", "api/pw_supplier/v1/server/reboot", RequestMethod::POST,
       AnswerWait::kAction},
      {"deletion", "DeleteOnFile", "/api/pw_supplier/v1/server/delete/onfile",
       RequestMethod::DELETE, AnswerWait::kAction},
  };
  // Both waits are 20 s, far beyond the 3 s delay. The 1 s stall limit is shorter than the delay,
  // so silently waiting for the first answer must not count as a stall.
  AppConfig::Set(SlowAnswerConfig(20, 20));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(emulator_.SetFault(QString::fromLatin1(c.endpoint), Fault::Delay(3000)));
    auto request = Request(c.path, c.method);
    request->SetAnswerWait(c.wait);
    int notices = 0;
    bool notice_before_reply = false;
    // The count shows the still-waiting notice fires once during a 3 s wait with a 1 s notice
    // time, not once per second.
    request->SetStillWaitingNotice([&notices] { ++notices; });
    Reply reply;
    ASSERT_TRUE(request->DoRequestAsync([&](bool ok, const std::string* body) {
      // Recorded inside the callback, which proves the notice came before the reply and not merely
      // at some point.
      notice_before_reply = notices == 1;
      reply = {true, ok, *body};
    }));
    loop_.RunUntil([&] { return reply.arrived; });
    EXPECT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(request->last_failure(), TransferFailure::kNone);
    EXPECT_TRUE(notice_before_reply);
    EXPECT_EQ(notices, 1);
  }
  // The emulator counts the actions it carried out: one reboot and one deletion mean the slow POST
  // and DELETE were each performed exactly once.
  const QJsonObject state = emulator_.State();
  EXPECT_EQ(state.value(QStringLiteral("reboots")).toInt(), 1);
  EXPECT_EQ(state.value(QStringLiteral("deletes")).toInt(), 1);
}

TEST_F(HttpTransfer, AnAnswerBeyondItsWaitFailsForThatReason) {
  struct Case {
    const char* name;
    const char* endpoint;
    const char* path;
    RequestMethod method;
    AnswerWait wait;
    int answer_wait_seconds;
    int action_answer_wait_seconds;
  };
  // Each time the other kind's wait is long: only the request's own limit may end it.
  const Case cases[] = {
      {"reading", "ServerMemory", kMemoryPath, RequestMethod::GET, AnswerWait::kQuick, 1, 30},
      {"restart", "ServerReboot", "api/pw_supplier/v1/server/reboot", RequestMethod::POST,
       AnswerWait::kAction, 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig::Set(SlowAnswerConfig(c.answer_wait_seconds, c.action_answer_wait_seconds));
    // A 4 s delay against a 1 s limit. The other kind's 30 s limit would have let it through, so
    // only the matching limit can end the request.
    ASSERT_TRUE(emulator_.SetFault(QString::fromLatin1(c.endpoint), Fault::Delay(4000)));
    test::LogCapture log;
    auto request = Request(c.path, c.method);
    request->SetAnswerWait(c.wait);
    const Reply reply = Run(request);
    EXPECT_FALSE(reply.ok);
    // The client ended the request before any status arrived, so the status stays 0.
    EXPECT_EQ(request->last_http_ret_code(), 0);
    // kNoAnswerInTime tells a silent server apart from the kStalled case below, where a reply
    // starts and then stops.
    EXPECT_EQ(request->last_failure(), TransferFailure::kNoAnswerInTime);
    EXPECT_TRUE(log.AnyContains(QStringLiteral("no answer within the answer wait")))
        << log.All().toStdString();
  }
}

TEST_F(HttpTransfer, AnAnswerThatStopsMidwayFailsByTheStallLimit) {
  // With 30 s answer waits, only the 1 s stall limit can end this request.
  AppConfig::Set(SlowAnswerConfig(30, 30));
  Fault stalled = Fault::Body(200, QByteArray("{\"memory_percent\": 45}"));
  stalled.stall_body_ms = 8000;  // far beyond the stall limit, far within the answer wait
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerMemory"), stalled));
  test::LogCapture log;
  auto request = Request(kMemoryPath, RequestMethod::GET);
  const Reply reply = Run(request);
  EXPECT_FALSE(reply.ok);
  // The reply began and then stopped moving, so the failure is kStalled rather than
  // kNoAnswerInTime.
  EXPECT_EQ(request->last_failure(), TransferFailure::kStalled);
  EXPECT_TRUE(log.AnyContains(QStringLiteral("the answer stopped moving")))
      << log.All().toStdString();
}

TEST_F(HttpTransfer, AnUnreachableHostFailsFast) {
  // Built without Request(): no headers are needed, because the call never reaches a server.
  auto request = EasyHttpRequest::Create(kMemoryPath, RequestMethod::GET);
  // Port 1 on loopback is expected to have no listener, so the connect is refused at once instead
  // of waiting out the 5 s connect limit.
  request->SetHosts({"http://127.0.0.1:1/"});
  const Reply reply = Run(request);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(request->last_http_ret_code(), 0);
}

TEST_F(HttpTransfer, SeveralRequestsAtOnceAllAnswerOnThePostingThread) {
  constexpr int kCount = 12;
  // answered is atomic because the loop condition reads it. on_posting_thread is only incremented
  // when the callback runs on this test thread, so a plain int is enough.
  std::atomic<int> answered{0};
  int on_posting_thread = 0;
  // A 100 ms delay keeps all twelve requests outstanding at the same time.
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("ServerMemory"), Fault::Delay(100)));
  for (int i = 0; i < kCount; ++i) {
    // Each shared_ptr is dropped at the end of its iteration, and all answers still arrive; the
    // request layer itself must keep an outstanding request alive.
    auto request = Request(kMemoryPath, RequestMethod::GET);
    ASSERT_TRUE(request->DoRequestAsync([&](bool ok, const std::string*) {
      if (ok && OstlerThread::IsCurrentThread(OstlerThread::UI)) ++on_posting_thread;
      ++answered;
    }));
  }
  loop_.RunUntil([&] { return answered == kCount; });
  EXPECT_EQ(answered, kCount);
  EXPECT_EQ(on_posting_thread, kCount);
  const auto journal = emulator_.Journal();
  EXPECT_EQ(journal.size(), kCount);
  for (const auto& entry : journal) {
    EXPECT_EQ(entry.status, 200);
    EXPECT_TRUE(entry.violations.isEmpty()) << entry.violations.join('\n').toStdString();
  }
}

TEST_F(HttpTransfer, UploadStreamsTheFileWithProgress) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("PalSavedInfo.zip"));
  QProcess zip;
  const QString payload = dir.filePath(QStringLiteral("Level.sav"));
  {
    QFile file(payload);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray chunk(64 * 1024, '\0');
    // 64 blocks of 64 KiB (4 MiB), filled with a byte pattern that varies with block and offset so
    // the blocks differ.
    for (int i = 0; i < 64; ++i) {
      for (int j = 0; j < chunk.size(); ++j) chunk[j] = static_cast<char>((i * 31 + j * 7) & 0xff);
      file.write(chunk);
    }
  }
  zip.setWorkingDirectory(dir.path());
  // "-0" stores the file without compression, so the archive is slightly larger than the 4 MiB
  // payload.
  zip.start(QStringLiteral("zip"),
            {QStringLiteral("-q"), QStringLiteral("-0"), path, QStringLiteral("Level.sav")});
  ASSERT_TRUE(zip.waitForFinished());
  ASSERT_EQ(zip.exitCode(), 0);
  QFile archive(path);
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  // SHA-256 of the archive on disk. The emulator hashes the part it received, so matching digests
  // show the file arrived byte for byte.
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(archive.readAll(), QCryptographicHash::Sha256).toHex());

  std::int64_t last_sent = -1;
  std::int64_t last_total = -1;
  std::string body;
  const std::string url =
      emulator_.base_url().toStdString() + "api/pw_supplier/v1/server/saved_game/action/cover";
  // Written by hand with a space after each colon and in insertion order, unlike the sorted form
  // without spaces that HeaderBlock builds.
  const std::string block =
      "Token: " + emulator_.serial().toStdString() + "\r\nClient-Language: en\r\nProduct-Line: VD";
  const int status = libcurlUploadFile(url, block, path.toStdString(), body,
                                       [&](std::int64_t sent, std::int64_t total) {
                                         last_sent = sent;
                                         last_total = total;
                                         return true;
                                       });
  EXPECT_EQ(status, 200) << body;
  // The total exceeds the archive size because the framing around the file part is counted too;
  // the last progress call must report everything sent.
  EXPECT_GT(last_total, archive.size());
  EXPECT_EQ(last_sent, last_total);
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 1);
  // Exactly one part, under the field name the emulator expects.
  ASSERT_EQ(journal[0].parts.size(), 1);
  EXPECT_EQ(journal[0].parts[0].name, QLatin1String(test::kUploadField));
  EXPECT_EQ(journal[0].parts[0].sha256, digest);
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();

  // A progress callback that says stop aborts the transfer.
  body.clear();
  // A false return from the progress callback ends the upload with status 0.
  EXPECT_EQ(libcurlUploadFile(url, block, path.toStdString(), body,
                              [](std::int64_t, std::int64_t) { return false; }),
            0);
  // A file that cannot be read is not sent.
  const qsizetype before = emulator_.Journal().size();
  EXPECT_EQ(libcurlUploadFile(url, block, dir.filePath(QStringLiteral("missing.zip")).toStdString(),
                              body),
            0);
  EXPECT_EQ(emulator_.Journal().size(), before);
}

class HttpsTransfer : public ::testing::Test {
 protected:
  void TearDown() override { AppConfig::Set(AppConfig()); }
  // Starts a TLS emulator with the named certificate, sets the extra CA file (an empty string
  // means none) and returns the status of a plain GET; 0 means the transfer failed.
  int Status(const QString& certificate, const QString& extra_ca) {
    SupplierEmulator::Options options;
    options.tls = true;
    options.certificate = certificate;
    // A local emulator per call, destroyed on return, so each certificate gets a fresh server.
    SupplierEmulator emulator(options);
    EXPECT_TRUE(emulator.started()) << emulator.error().toStdString();
    AppConfig config;
    config.extra_ca_file = extra_ca;
    AppConfig::Set(config);
    libcurlSetUserAgent(SupplierEmulator::ValidUserAgent().toStdString(), "VD");
    std::string body;
    return libcurlGet(
        emulator.base_url().toStdString() + kMemoryPath,
        "Client-Language:en\r\nProduct-Line:VD\r\nToken:" + emulator.serial().toStdString(), body);
  }
};

TEST_F(HttpsTransfer, OnlyATrustedCertificateForTheRightHostIsAccepted) {
  EXPECT_EQ(Status(QStringLiteral("server"), SupplierEmulator::CaFile()), 200);
  // Without the extra CA file, the same server certificate accepted just above is refused.
  EXPECT_EQ(Status(QStringLiteral("server"), QString()), 0);
  EXPECT_EQ(Status(QStringLiteral("untrusted-server"), SupplierEmulator::CaFile()), 0);
  EXPECT_EQ(Status(QStringLiteral("wrong-host"), SupplierEmulator::CaFile()), 0);
}

}  // namespace
}  // namespace quillet
