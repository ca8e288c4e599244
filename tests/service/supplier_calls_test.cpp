// Every supplier call built by the service layer, checked from the emulator's journal: targets,
// header lines, form bodies and the save-archive upload run from a worker thread. The test thread
// plays the UI thread.
#include "net/request_loop.h"
#include "service/reply_models.h"
#include "service/request_failure.h"
#include "service/saved_game_cover.h"
#include "service/service_endpoint.h"
#include "support/emulator_client.h"
#include "support/supplier_emulator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

class SupplierCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
  }
  void TearDown() override { test::RestoreDefaultServiceCalls(); }

  // Builds the endpoint's request with the emulator's serial as token and an optional value. It
  // then runs events until the async callback has stored ok and the body.
  std::pair<bool, std::string> Call(ServiceEndpoint endpoint, const QString& value = {}) {
    bool arrived = false;
    std::pair<bool, std::string> result;
    BuildServiceRequest(endpoint, emulator_.serial(), value)
        ->DoRequestAsync([&](bool ok, const std::string* body) {
          result = {ok, *body};
          arrived = true;
        });
    loop_.RunUntil([&] { return arrived; });
    return result;
  }

  // Zips a 4096-byte Level.sav with the external zip tool. Because it runs in the folder with a
  // relative name, the entry is stored as plain "Level.sav".
  QString MakeArchive(QTemporaryDir& dir) {
    QFile save(dir.filePath(QStringLiteral("Level.sav")));
    EXPECT_TRUE(save.open(QIODevice::WriteOnly));
    save.write(QByteArray(4096, 'L'));
    save.close();
    const QString archive = dir.filePath(QStringLiteral("PalSavedInfo.zip"));
    QProcess zip;
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("Level.sav")});
    EXPECT_TRUE(zip.waitForFinished());
    return archive;
  }

  // The upload is called directly on a plain std::thread that has no event loop. join() makes the
  // result complete before it is returned.
  CoverUploadResult UploadFromWorker(const QString& archive, const QString& serial) {
    CoverUploadResult result;
    std::thread worker([&] { result = UploadSavedGameCover(archive, serial); });
    worker.join();
    return result;
  }

  test::RequestLoop loop_;
  SupplierEmulator emulator_;
};

TEST_F(SupplierCalls, EveryRequestLayerCallArrivesAsTheSupplierExpects) {
  const std::pair<ServiceEndpoint, const char*> calls[] = {
      {ServiceEndpoint::TokenVerify, "/api/pw_supplier/v1/token/verify"},
      {ServiceEndpoint::ServerMemory, "/api/pw_supplier/v1/server/memory"},
      {ServiceEndpoint::ServerReboot, "/api/pw_supplier/v1/server/reboot"},
      {ServiceEndpoint::ConfigUpdate, "/api/pw_supplier/v1/server/config/update"},
      {ServiceEndpoint::SavedGameList, "/api/pw_supplier/v1/server/saved_game"},
      {ServiceEndpoint::SavedGameRollback, "/api/pw_supplier/v1/server/saved_game/action/rollback"},
      {ServiceEndpoint::DeleteOnFile, "//api/pw_supplier/v1/server/delete/onfile"},
  };
  // The emulator holds one save with password p1, so the rollback below sends a password it knows.
  ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("World 1"), QStringLiteral("p1")}}));
  for (const auto& [endpoint, target] : calls) {
    // Rollback sends the save password and config update a config text; the other calls send no
    // value.
    const QString value = endpoint == ServiceEndpoint::SavedGameRollback ? QStringLiteral("p1")
                          : endpoint == ServiceEndpoint::ConfigUpdate ? QStringLiteral("[/Script]")
                                                                      : QString();
    EXPECT_TRUE(Call(endpoint, value).first) << target;
  }
  const auto journal = emulator_.Journal();
  // The journal is in call order, so entry i belongs to calls[i]. Entry 2 is the reboot and entry
  // 6 the deletion.
  ASSERT_EQ(journal.size(), static_cast<qsizetype>(std::size(calls)));
  for (qsizetype i = 0; i < journal.size(); ++i) {
    EXPECT_EQ(journal[i].target, QLatin1String(calls[i].second));
    EXPECT_EQ(journal[i].verdict, QStringLiteral("ok"));
    EXPECT_TRUE(journal[i].violations.isEmpty()) << journal[i].violations.join('\n').toStdString();
    EXPECT_EQ(journal[i].target.contains(QLatin1String("//")),
              calls[i].first == ServiceEndpoint::DeleteOnFile);
  }
  EXPECT_EQ(journal[2].body_size, 0);  // reboot: empty body
  EXPECT_EQ(journal[6].body_size, 0);  // deletion: empty body
}

// The config goes out raw after "config=", with its '&', '=', quotes and spaces intact. The
// password is percent-encoded: '/' becomes %2F, '+' %2B and space %20, while '~' and '*' stay. The
// emulator's state shows both decoded back to the originals.
TEST_F(SupplierCalls, ConfigIsSentUnencodedAndTheSavePasswordEncoded) {
  const QString config =
      QStringLiteral("OptionSettings=(Difficulty=None,ServerName=\"A & B = C\")");
  const QString pwd = QStringLiteral("a/b+c d~*");
  ASSERT_TRUE(emulator_.SetSaves({{QStringLiteral("W"), pwd}}));
  EXPECT_TRUE(Call(ServiceEndpoint::ConfigUpdate, config).first);
  EXPECT_TRUE(Call(ServiceEndpoint::SavedGameRollback, pwd).first);
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 2);
  EXPECT_EQ(journal[0].body, QByteArray("config=") + config.toUtf8());
  EXPECT_EQ(journal[1].body, QByteArray("saved_game_pwd=a%2Fb%2Bc%20d~*"));
  const QJsonObject state = emulator_.State();
  EXPECT_EQ(state.value(QStringLiteral("last_config")).toString(), config);
  EXPECT_EQ(state.value(QStringLiteral("last_rollback_pwd")).toString(), pwd);
}

// Only the 401 ErrorCommon reply yields the server's own text. The HTML, empty and dropped replies
// all yield the connection failure text id.
TEST_F(SupplierCalls, FailureTextsFromRealReplies) {
  const std::pair<Fault, QString> cases[] = {
      {Fault::ErrorCommon(401, QStringLiteral("Invalid serial")), QStringLiteral("Invalid serial")},
      {Fault::Html(502), QStringLiteral("res_err_server_conn")},
      {Fault::Empty(500), QStringLiteral("res_err_server_conn")},
      {Fault::Drop(), QStringLiteral("res_err_server_conn")},
  };
  for (const auto& [fault, expected] : cases) {
    ASSERT_TRUE(emulator_.SetFault(QStringLiteral("TokenVerify"), fault));
    const auto [ok, body] = Call(ServiceEndpoint::TokenVerify);
    EXPECT_FALSE(ok);
    const UserMessage message = RequestFailureMessage(body);
    EXPECT_EQ(message.is_text_id() ? message.text_id : message.literal, expected);
  }
}

TEST_F(SupplierCalls, CoverUploadFromAWorkerThread) {
  QTemporaryDir dir;
  const QString archive = MakeArchive(dir);
  const CoverUploadResult result = UploadFromWorker(archive, emulator_.serial());
  EXPECT_TRUE(result.ok) << result.body;
  EXPECT_EQ(result.status, 200);
  const auto journal = emulator_.Journal();
  ASSERT_EQ(journal.size(), 1);
  EXPECT_EQ(journal[0].target,
            QStringLiteral("/api/pw_supplier/v1/server/saved_game/action/cover"));
  // The header lines must come in this order: Token, then Client-Language, then Product-Line.
  // lines.value() gives an empty string past the end, so a missing line fails the comparison
  // instead of reading out of range.
  const QStringList lines = journal[0].RawHeaderLines();
  const qsizetype token = lines.indexOf(QStringLiteral("Token: ") + emulator_.serial());
  ASSERT_GE(token, 0) << lines.join('|').toStdString();
  EXPECT_EQ(lines.value(token + 1), QStringLiteral("Client-Language: en"));
  EXPECT_EQ(lines.value(token + 2), QStringLiteral("Product-Line: VD"));
  EXPECT_TRUE(journal[0].violations.isEmpty()) << journal[0].violations.join('\n').toStdString();
  // The header block joins its lines with CRLF and has no trailing CRLF.
  EXPECT_EQ(CoverUploadHeaderBlock(QStringLiteral("S")),
            "Token: S\r\nClient-Language: en\r\nProduct-Line: VD");
}

// An upload is accepted only with status 200 and a numeric success other than 0. Success 2 counts,
// but a string "1", success 1 under status 500, an empty body, HTML or a drop do not. One archive
// serves every case.
TEST_F(SupplierCalls, CoverUploadSucceedsOnlyWithAnAcceptingReply) {
  QTemporaryDir dir;
  const QString archive = MakeArchive(dir);
  const std::pair<Fault, const char*> cases[] = {
      {Fault::Body(200, "{\"success\":0}"), "success 0"},
      {Fault::Body(200, "{\"success\":\"1\"}"), "success of the wrong type"},
      {Fault::Empty(200), "empty body"},
      {Fault::Html(200), "HTML"},
      {Fault::Body(500, "{\"success\":1}"), "status 500"},
      {Fault::Drop(), "dropped"},
  };
  for (const auto& [fault, name] : cases) {
    ASSERT_TRUE(emulator_.SetFault(QStringLiteral("SavedGameCover"), fault));
    EXPECT_FALSE(UploadFromWorker(archive, emulator_.serial()).ok) << name;
  }
  ASSERT_TRUE(
      emulator_.SetFault(QStringLiteral("SavedGameCover"), Fault::Body(200, "{\"success\":2}")));
  EXPECT_TRUE(UploadFromWorker(archive, emulator_.serial()).ok);
}

}  // namespace
}  // namespace quillet
