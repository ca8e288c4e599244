// The server session against the supplier emulator: every server action's checks before sending
// (the cool-down, the action lock held by another program, the action's own rules), what each
// sends, the one outcome it answers with and when it starts the cool-down (a success, a request
// that went out whole without an answer, a rollback whatever its answer), and a cancel before and
// after the request went out. The test thread plays the UI thread.
#include "actions/server_session.h"
#include "actions/action_text_ids.h"
#include "base/ostler_thread.h"
#include "net/request_loop.h"
#include "platform/file_lock.h"
#include "saves/file_tree.h"
#include "service/restart_record.h"
#include "settings/catalogue.h"
#include "settings/local_settings.h"
#include "skin/embedded_skin.h"
#include "skin/skin_files.h"
#include "support/emulator_client.h"
#include "support/file_bytes.h"
#include "support/supplier_emulator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

// One server action as a test starts it, with the emulator's name of the call it makes and the
// state counter that shows the supplier carried it out.
struct ActionCase {
  // This is used in trace messages, and its value picks the rollback and upload cases in the first
  // test.
  const char* name;
  // This is the key handed to SetFault to make only this action's call fail.
  const char* endpoint;
  const char* state_counter;  // null: the state keeps no count of it
  // Run compares this with the kind carried by actionFinished.
  ServerActionKind kind;      // as the session announces it
  // The world folder is used only by the upload case.
  std::function<void(ServerSession& session, const QString& world, ServerSession::Done done)> start;
};

class ServerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
    // The cache location is pointed at a temporary folder for the test and restored in TearDown.
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", tree_.MakeDir(QStringLiteral("cache")).toUtf8());
    io_.Start();
    tree_.Write(QStringLiteral("world/Level.sav"), testing::RandomBytes(200 * 1024, 7));
    tree_.Write(QStringLiteral("world/LevelMeta.sav"), testing::TextBytes(2000));
    tree_.Write(QStringLiteral("world/Players/00000001.sav"), testing::TextBytes(500));
    // The skin archive is loaded before LoadCatalogue, and the catalogue must come out non-empty
    // for the custom-push cases.
    ASSERT_TRUE(SetSkinArchive(EmbeddedSkinArchive()));
    LoadCatalogue(&catalogue_);
    ASSERT_FALSE(catalogue_.isEmpty());
    // The rollback case targets the save named "save-one" given here.
    emulator_.SetSaves({{QStringLiteral("2024-01-01_10-00-00"), QStringLiteral("save-one")}});
    session_ = MakeSession();
  }
  void TearDown() override {
    // The session is dropped before the skin, the service routing and the cache location it was
    // set up with are undone.
    session_.reset();
    ClearSkinArchive();
    test::RestoreDefaultServiceCalls();
    qputenv("XDG_CACHE_HOME", saved_cache_);
  }

  // Tests call this again after removing the restart record, to get a session with no cool-down
  // carried in memory.
  std::unique_ptr<ServerSession> MakeSession() {
    ServerSession::Options options;
    options.clock = [this] { return now_; };
    options.restart_record_file = RecordPath();
    options.action_lock_file = LockPath();
    // This is how long the session waits on a lock held elsewhere; the lock test releases its lock
    // within that wait.
    options.lock_wait_ms = 400;
    options.local_settings_file = folder_.filePath(QStringLiteral("local.ini"));
    auto session = std::make_unique<ServerSession>(options);
    // The serial is padded with spaces; the journal violation check in the first test expects it
    // to be sent trimmed.
    session->SetSerial(QStringLiteral("  ") + emulator_.serial() + QStringLiteral(" "));
    return session;
  }

  QString RecordPath() const { return folder_.filePath(QStringLiteral("last-restart")); }
  QString LockPath() const { return folder_.filePath(QStringLiteral("action.lock")); }
  QString World() { return tree_.Path(QStringLiteral("world")); }

  // Runs the action to its answer; the session must have announced that very outcome, once,
  // with the action's kind, before the answer ran.
  ActionOutcome Run(const ActionCase& action, const QString& world = {}) {
    std::optional<ActionOutcome> outcome;
    QList<std::pair<ServerActionKind, ActionResult>> announced;
    // The listener is connected before the action starts, so an announcement made at once is still
    // caught.
    const QMetaObject::Connection listener =
        QObject::connect(session_.get(), &ServerSession::actionFinished,
                         [&](ServerActionKind kind, const ActionOutcome& finished) {
                           // The announcement must come before the answer callback has set
                           // outcome.
                           EXPECT_FALSE(outcome.has_value()) << "announced after its answer ran";
                           announced.append({kind, finished.result});
                         });
    action.start(*session_, world.isEmpty() ? World() : world,
                 [&](const ActionOutcome& done) { outcome = done; });
    // RunUntil pumps the loop until the answer arrives or the wait gives up.
    EXPECT_TRUE(loop_.RunUntil([&] { return outcome.has_value(); })) << action.name;
    // Disconnecting keeps later runs from adding to a list that is gone.
    QObject::disconnect(listener);
    // If no answer came, Failed({}) gives the comparisons below a value, so they fail instead of
    // throwing.
    const ActionOutcome result = outcome.value_or(ActionOutcome::Failed({}));
    // Exactly one announcement is expected, carrying the action's kind and the very result that
    // was answered.
    EXPECT_EQ(announced,
              (QList<std::pair<ServerActionKind, ActionResult>>{{action.kind, result.result}}))
        << action.name;
    return result;
  }

  int Counter(const ActionCase& action) {
    if (!action.state_counter) return -1;
    const QJsonValue value = emulator_.State().value(QLatin1String(action.state_counter));
    // The emulator keeps some counters as arrays, counted by length, and others as numbers.
    return value.isArray() ? static_cast<int>(value.toArray().size()) : value.toInt();
  }

  QList<ActionCase> Actions() {
    WorldOptionList custom;
    custom.SetValue({QStringLiteral("ExpRate"), QStringLiteral("2.000000")});
    // The catalogue is copied so the lambdas capture it by value, apart from the fixture.
    const QList<EditItemModel> catalogue = catalogue_;
    return {
        {"restart", "ServerReboot", "reboots", ServerActionKind::kRestart,
         [](ServerSession& s, const QString&, ServerSession::Done d) { s.Restart(d); }},
        {"preset", "ConfigUpdate", "config_updates", ServerActionKind::kPresetPush,
         [](ServerSession& s, const QString&, ServerSession::Done d) {
           s.PushPreset(SettingsMode::kHard, d);
         }},
        {"custom", "ConfigUpdate", "config_updates", ServerActionKind::kSettingsPush,
         [custom, catalogue](ServerSession& s, const QString&, ServerSession::Done d) {
           s.PushCustom(catalogue, custom, d);
         }},
        {"rollback", "SavedGameRollback", "rollbacks", ServerActionKind::kRollback,
         [](ServerSession& s, const QString&, ServerSession::Done d) {
           s.Rollback(QStringLiteral("save-one"), d);
         }},
        {"delete", "DeleteOnFile", "deletes", ServerActionKind::kDeletion,
         [](ServerSession& s, const QString&, ServerSession::Done d) { s.DeleteSaves(d); }},
        {"upload", "SavedGameCover", "uploads", ServerActionKind::kUpload,
         [](ServerSession& s, const QString& world, ServerSession::Done d) {
           s.Upload({world}, d);
         }},
    };
  }

  test::RequestLoop loop_;
  OstlerThreadImpl io_{OstlerThread::IO};
  SupplierEmulator emulator_;
  QTemporaryDir folder_;
  testing::FileTree tree_;
  QList<EditItemModel> catalogue_;
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<ServerSession> session_;
  QByteArray saved_cache_;
};

TEST_F(ServerSessionTest, EachActionSendsOnceAndStartsTheCooldownOnlyWhenTheSupplierMayHaveActed) {
  struct AnswerCase {
    const char* why;
    std::optional<Fault> fault;
    ActionResult result;  // rollback: kFailed where others fail
    bool acted;           // the supplier's state shows the action
    bool cool_down;       // for actions other than the rollback
  };
  const AnswerCase answers[] = {
      {"accepted", std::nullopt, ActionResult::kDone, true, true},
      {"refused with a message", Fault::ErrorCommon(500, "Server is busy"), ActionResult::kFailed,
       false, false},
      {"carried out, connection dropped before the answer", Fault::Drop(), ActionResult::kNoAnswer,
       true, true},
  };
  for (const ActionCase& action : Actions()) {
    for (const AnswerCase& answer : answers) {
      SCOPED_TRACE(std::string(action.name) + ": " + answer.why);
      // Each round starts clean: no faults, no restart record, a fresh session, and a clock 1000 s
      // on. That is well past the 181 s after a record at which the cool-down test finds actions
      // allowed.
      emulator_.ClearFaults();
      QFile::remove(RecordPath());
      session_ = MakeSession();
      now_ += 1000;
      // Only this action's endpoint fails; a round with no fault leaves every call answering
      // normally.
      if (answer.fault) emulator_.SetFault(QLatin1String(action.endpoint), *answer.fault);
      const int before = Counter(action);
      const int sent_before = static_cast<int>(emulator_.Journal().size());

      const ActionOutcome outcome = Run(action);

      EXPECT_EQ(outcome.result, answer.result) << ActionResultName(outcome.result).toStdString();
      // There is exactly one request per round, even when the connection drops, so nothing is
      // retried.
      EXPECT_EQ(static_cast<int>(emulator_.Journal().size()), sent_before + 1);
      EXPECT_EQ(Counter(action) > before, answer.acted);
      const bool rollback = QLatin1String(action.name) == QLatin1String("rollback");
      // The supplier restarts the server to load a save whatever its answer says.
      const bool cool_down = answer.cool_down || rollback;
      // The cool-down is checked both in the session and in the record file on disk.
      EXPECT_EQ(!session_->cooldown().Allowed(), cool_down);
      EXPECT_EQ(ReadRestartRecord(RecordPath()).has_value(), cool_down);
      if (answer.result == ActionResult::kNoAnswer) {
        EXPECT_EQ(outcome.message.text_id, QLatin1String(text_ids::kErrNoAnswer));
      }
      // The supplier's own text is shown where the flow shows it; a rollback and an upload show
      // the operation's result text.
      const bool result_text = rollback || QLatin1String(action.name) == QLatin1String("upload");
      // Rollback and upload failures resolve to the operation's result text, while the others
      // carry the supplier's message as a literal.
      if (answer.result == ActionResult::kFailed && result_text) {
        EXPECT_EQ(outcome.message.text_id, QLatin1String(text_ids::kOpServerFailed));
      } else if (answer.result == ActionResult::kFailed) {
        EXPECT_EQ(outcome.message.literal, QStringLiteral("Server is busy"));
      }
      // The serial goes out without the spaces it was typed with.
      const test::JournalEntry last = emulator_.Journal().last();
      // The emulator lists anything it found wrong with the request, including the serial's
      // spaces.
      EXPECT_TRUE(last.violations.isEmpty()) << last.violations.join('\n').toStdString();
    }
  }
}

TEST_F(ServerSessionTest, InsideTheCooldownEveryActionIsRefusedWithTheTimeLeftAndNothingIsSent) {
  QString error;
  // The record is 100 s old, which leaves 81 s of a 181 s cool-down; 81 s shows as "1 min 21 s".
  ASSERT_TRUE(WriteRestartRecord(RecordPath(), now_ - 100, &error)) << error.toStdString();
  for (const ActionCase& action : Actions()) {
    SCOPED_TRACE(action.name);
    const ActionOutcome outcome = Run(action);
    EXPECT_EQ(outcome.result, ActionResult::kCoolingDown);
    EXPECT_EQ(outcome.seconds_left, 81);
    EXPECT_EQ(outcome.message.text_id, QLatin1String(text_ids::kErrServerStarting));
    ASSERT_FALSE(outcome.details.isEmpty());
    EXPECT_EQ(outcome.details[0],
              QStringLiteral("Server actions are possible again in 1 min 21 s."));
  }
  // No action sent anything while cooling down.
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  // At exactly 181 s after the record, actions are allowed again.
  now_ += 81;
  EXPECT_TRUE(session_->CheckCooldown().ok());
}

TEST_F(ServerSessionTest, AnotherProgramsActionIsWaitedForThenNamedAndNothingIsSent) {
  std::unique_ptr<FileLock> held;
  QByteArray holder;
  QString error;
  // The test takes the lock as the other program, with a label the refusal must quote back.
  ASSERT_EQ(FileLock::TryTake(LockPath(), "restarting the server", &held, &holder, &error),
            FileLock::Attempt::kTaken);
  const ActionCase restart = Actions()[0];
  const ActionOutcome refused = Run(restart);
  EXPECT_EQ(refused.result, ActionResult::kRefused);
  EXPECT_EQ(refused.message.text_id, QLatin1String(text_ids::kActionLocked));
  EXPECT_EQ(refused.message.arguments, QStringList{QStringLiteral("restarting the server")});
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // Let go while the next one waits: it goes ahead, and reads the cool-down again first, which the
  // other program recorded meanwhile.
  std::optional<ActionOutcome> outcome;
  // The restart begins waiting on the held lock. The record is written before the lock is
  // released, so the cool-down read after the wait sees it.
  session_->Restart([&](const ActionOutcome& done) { outcome = done; });
  ASSERT_TRUE(WriteRestartRecord(RecordPath(), now_, &error)) << error.toStdString();
  held.reset();
  ASSERT_TRUE(loop_.RunUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome->result, ActionResult::kCoolingDown);
  EXPECT_TRUE(emulator_.Journal().isEmpty());

  // The lock is free after every action, whatever its end.
  QFile::remove(RecordPath());
  // A fresh session with no record, so the restart below can succeed.
  session_ = MakeSession();
  EXPECT_TRUE(Run(restart).ok());
  // Taking the lock again proves the successful restart released it.
  EXPECT_EQ(FileLock::TryTake(LockPath(), "x", &held, &holder, &error), FileLock::Attempt::kTaken);
}

// Checking the serial changes nothing: a lost connection is a failed login, never one that may
// have acted, and it starts no cool-down.
TEST_F(ServerSessionTest, ALoginWhoseConnectionIsLostFailsWithTheConnectionText) {
  // The serial check's connection drops before any answer.
  ASSERT_TRUE(emulator_.SetFault(QStringLiteral("TokenVerify"), Fault::Drop()));
  std::optional<ActionOutcome> outcome;
  session_->LogIn([&](const ActionOutcome& done) { outcome = done; });
  ASSERT_TRUE(loop_.RunUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome->result, ActionResult::kFailed);
  EXPECT_EQ(outcome->message.text_id, QLatin1String(text_ids::kErrServerConn));
  // One request goes out and no retry follows.
  EXPECT_EQ(emulator_.Journal().size(), 1);
  EXPECT_TRUE(session_->cooldown().Allowed());
}

TEST_F(ServerSessionTest, ALockFileThatIsALinkIsNeverFollowed) {
  const QString target = folder_.filePath(QStringLiteral("elsewhere"));
  // The lock path is a symbolic link to a file that does not exist.
  ASSERT_TRUE(QFile::link(target, LockPath()));
  const ActionOutcome outcome = Run(Actions()[0]);
  EXPECT_EQ(outcome.result, ActionResult::kRefused);
  EXPECT_EQ(outcome.message.text_id, QLatin1String(text_ids::kActionLockUnavailable));
  // The link's target was not created.
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(emulator_.Journal().isEmpty());
}

TEST_F(ServerSessionTest, ACancelBeforeTheRequestSendsNothingAndOneAfterItStartsTheCooldown) {
  // A cancel made before any action ends the next action as cancelled before it sends anything.
  session_->Cancel();
  const ActionOutcome early = Run(Actions()[0]);
  EXPECT_EQ(early.result, ActionResult::kCancelled);
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_TRUE(session_->cooldown().Allowed());

  // The supplier restarts the server, then takes its time to answer; the owner stops waiting.
  Fault slow;
  // The answer is held 8 s, so the cancel below lands while the request is out.
  slow.delay_ms = 8000;
  emulator_.SetFault(QStringLiteral("ServerReboot"), slow);
  std::optional<ActionOutcome> late;
  session_->Restart([&](const ActionOutcome& done) { late = done; });
  // Waiting for the journal entry ensures the request was sent before the cancel.
  ASSERT_TRUE(loop_.RunUntil([&] { return emulator_.Journal().size() == 1; }));
  session_->Cancel();
  ASSERT_TRUE(loop_.RunUntil([&] { return late.has_value(); }));
  // A cancel after sending ends with no answer and the cancelled-after-send text, and it still
  // starts the cool-down.
  EXPECT_EQ(late->result, ActionResult::kNoAnswer);
  EXPECT_EQ(late->message.text_id, QLatin1String(text_ids::kCancelledAfterSend));
  EXPECT_FALSE(session_->cooldown().Allowed());
  // The emulator did carry out the reboot once.
  EXPECT_EQ(emulator_.State().value(QStringLiteral("reboots")).toInt(), 1);
}

TEST_F(ServerSessionTest, TheActionsOwnChecksRefuseBeforeAnythingIsSentOrWritten) {
  const QString local = folder_.filePath(QStringLiteral("local.ini"));
  struct Case {
    const char* why;
    std::function<void(ServerSession::Done)> start;
    const char* text;
  };
  // This folder has Players and LevelMeta.sav but no Level.sav.
  tree_.MakeDir(QStringLiteral("no-level/Players"));
  tree_.Write(QStringLiteral("no-level/LevelMeta.sav"), testing::TextBytes(100));
  WorldOptionList out_of_range;
  // 20000 is a value the form refuses.
  out_of_range.SetValue({QStringLiteral("ExpRate"), QStringLiteral("20000")});
  const Case cases[] = {
      {"a world without Level.sav",
       [this](ServerSession::Done d) {
         session_->Upload({tree_.Path(QStringLiteral("no-level"))}, d);
       },
       "Level.sav is missing: the world cannot be uploaded."},
      {"a folder that does not exist",
       [this](ServerSession::Done d) {
         session_->Upload({tree_.Path(QStringLiteral("missing"))}, d);
       },
       text_ids::kAddSaveFailed},
      {"a value the form refuses",
       [this, out_of_range](ServerSession::Done d) {
         session_->PushCustom(catalogue_, out_of_range, d);
       },
       text_ids::kConfigInvalid},
      {"no settings at all",
       [this](ServerSession::Done d) { session_->PushCustom(catalogue_, WorldOptionList(), d); },
       text_ids::kConfigEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::optional<ActionOutcome> outcome;
    c.start([&](const ActionOutcome& done) { outcome = done; });
    ASSERT_TRUE(loop_.RunUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome->result, ActionResult::kRefused);
    // A language-table text, or the save check's own line.
    EXPECT_EQ(outcome->message.Resolve({}), QLatin1String(c.text));
  }
  // None of the refusals sent a request, wrote local.ini or started the cool-down.
  EXPECT_TRUE(emulator_.Journal().isEmpty());
  EXPECT_FALSE(QFile::exists(local));
  EXPECT_TRUE(session_->cooldown().Allowed());
}

TEST_F(ServerSessionTest, ACustomPushWritesTheLocalFileItSendsAndSendsNothingItCannotKeep) {
  WorldOptionList settings;
  settings.SetValue({QStringLiteral("ExpRate"), QStringLiteral("3.000000")});
  // A quoted name containing a comma checks that the value survives being saved and sent
  // unchanged.
  settings.SetValue({QStringLiteral("ServerName"), QStringLiteral("\"Ours, all of it\"")});
  const ActionCase push{"custom", "ConfigUpdate", "config_updates", ServerActionKind::kSettingsPush,
                        [this, settings](ServerSession& s, const QString&, ServerSession::Done d) {
                          s.PushCustom(catalogue_, settings, d);
                        }};
  ASSERT_TRUE(Run(push).ok());
  WorldOptionList kept;
  // The saved file is read back and compared with what was sent.
  FillWorldOptionList(&kept, folder_.filePath(QStringLiteral("local.ini")));
  EXPECT_EQ(kept.ToSettingsText(), settings.ToSettingsText());
  EXPECT_EQ(emulator_.State().value(QStringLiteral("last_config")).toString(),
            settings.ToSettingsText());

  // A local file that cannot be replaced (a folder stands in its place) stops the push.
  QFile::remove(RecordPath());
  session_ = MakeSession();
  ASSERT_TRUE(QFile::remove(folder_.filePath(QStringLiteral("local.ini"))));
  // A folder now stands where local.ini must be written.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("local.ini")));
  const ActionOutcome stopped = Run(push);
  EXPECT_EQ(stopped.result, ActionResult::kRefused);
  EXPECT_EQ(stopped.message.text_id, QLatin1String(text_ids::kLocalSettingsUnwritten));
  // The count stays at 1, from the first push, so the stopped push sent nothing.
  EXPECT_EQ(emulator_.State().value(QStringLiteral("config_updates")).toInt(), 1);
}

}  // namespace
// A preset, from the window or quillet-cli, keeps the server's name, description and passwords
// from the local settings file; every other byte goes as shipped.
TEST_F(ServerSessionTest, APresetKeepsTheServersIdentityFromTheLocalFile) {
  WorldOptionList local;
  local.SetValue({QStringLiteral("ExpRate"), QStringLiteral("3")});
  local.SetValue({QStringLiteral("ServerName"), QStringLiteral("\"Ours, all of it\"")});
  local.SetValue({QStringLiteral("ServerDescription"), QStringLiteral("\"Friends\"")});
  local.SetValue({QStringLiteral("AdminPassword"), QStringLiteral("\"adm\"")});
  local.SetValue({QStringLiteral("ServerPassword"), QStringLiteral("\"join\"")});
  // The local file sets ExpRate 3 as well as the identity fields; only the identity fields are
  // carried into the preset.
  ASSERT_TRUE(local.SaveToFile(folder_.filePath(QStringLiteral("local.ini"))));
  // The file's bytes are kept to show the push leaves the file untouched.
  const QByteArray local_bytes = test::ReadAll(folder_.filePath(QStringLiteral("local.ini")));
  const ActionCase push{"preset", "ConfigUpdate", "config_updates", ServerActionKind::kPresetPush,
                        [](ServerSession& s, const QString&, ServerSession::Done d) {
                          s.PushPreset(SettingsMode::kCasual, d);
                        }};
  ASSERT_TRUE(Run(push).ok());
  QByteArray expected = ReadPresetText(SettingsMode::kCasual);
  const QByteArray shipped =
      "ServerName=\"Default Palworld Server\",ServerDescription=\"\",AdminPassword=\"\","
      "ServerPassword=\"\"";
  // The shipped identity text occurs exactly once, so the replacement below is unambiguous.
  ASSERT_EQ(expected.count(shipped), 1);
  expected.replace(shipped,
                   "ServerName=\"Ours, all of it\",ServerDescription=\"Friends\","
                   "AdminPassword=\"adm\",ServerPassword=\"join\"");
  // The emulator stores the sent config in base64, decoded here to compare bytes.
  EXPECT_EQ(
      QByteArray::fromBase64(
          emulator_.State().value(QStringLiteral("last_config_base64")).toString().toLatin1()),
      expected);
  EXPECT_EQ(test::ReadAll(folder_.filePath(QStringLiteral("local.ini"))), local_bytes);
}

}  // namespace quillet
