// What quillet-cli tells after each server action, against every kind of supplier answer: the
// emulator records whether it carried the action out, and the verdict must never contradict it.
// "done" only after a 200 the action accepts, "failed" only where the supplier did not act (a
// status other than 200, a connection that ended before the request went out whole, an upload
// reply with "success" 0), and "may have been carried out" (no answer, or a 200 whose body cannot
// be read) wherever it may have acted; the restart cool-down starts with each verdict that says the
// supplier acted or may have. Each run in a home of its own. Test thread only.
#include "support/cli_run.h"
#include "support/supplier_emulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::Fault;
using test::RunCli;
using test::SupplierEmulator;

struct ActionCase {
  const char* name;
  const char* endpoint;  // the emulator's name of the call that acts
  const char* counter;   // the emulator's state that counts what was carried out
  QStringList arguments;
  const char* kind;  // the action as the session announces it
  bool reply_read;   // the action reads the supplier's reply (rollback, upload)
};

// One kind of answer, and the verdict each action must give for it.
struct AnswerCase {
  const char* why;
  std::function<Fault()> fault;   // null: the normal answer
  const char* result;             // for actions that do not read the reply
  const char* reply_read_result;  // for the rollback and the upload
  const char* upload_result;      // the upload, where it differs from the rollback
  bool answered;                  // the supplier sent a status
};

class CliVerdicts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    // A world whose archive is larger than what loopback buffers hold: a connection closed
    // before the body is read cannot take it whole.
    world_ = folder_.filePath(QStringLiteral("world"));
    ASSERT_TRUE(QDir().mkpath(world_ + QStringLiteral("/Players")));
    QByteArray level(24 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(29);
    generator.fillRange(reinterpret_cast<quint32*>(level.data()), level.size() / 4);
    Write(world_ + QStringLiteral("/Level.sav"), level);
    Write(world_ + QStringLiteral("/LevelMeta.sav"), QByteArray(2048, 'M'));
    Write(world_ + QStringLiteral("/Players/00000000000000000000000000000001.sav"),
          QByteArray(4096, 'P'));
  }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QList<ActionCase> Actions() const {
    return {
        {"restart", "ServerReboot", "reboots", {"restart"}, "restart", false},
        {"custom push",
         "ConfigUpdate",
         "config_updates",
         {"config", "push", "--custom", "--set", "ExpRate=2"},
         "settings_push",
         false},
        {"rollback",
         "SavedGameRollback",
         "rollbacks",
         {"saves", "rollback", "--index", "1"},
         "rollback",
         true},
        {"deletion", "DeleteOnFile", "deletes", {"saves", "delete"}, "deletion", false},
        {"upload", "SavedGameCover", "uploads", {"saves", "upload", world_}, "upload", true},
    };
  }

  int Counter(const char* counter) const {
    const QJsonValue value = emulator_.State().value(QLatin1String(counter));
    return value.isArray() ? static_cast<int>(value.toArray().size()) : value.toInt();
  }

  QTemporaryDir folder_;
  SupplierEmulator emulator_;
  QString world_;
};

TEST_F(CliVerdicts, EveryActionTellsWhatTheSupplierDidForEveryKindOfAnswer) {
  const AnswerCase answers[] = {
      {"a normal 200", nullptr, "done", "done", "done", true},
      {"a 200 with a proxy's HTML page, after the supplier acted", &Fault::HtmlAfterActing, "done",
       "answer_unreadable", "answer_unreadable", true},
      {"a 200 after 3 s", [] { return Fault::Delay(3000); }, "done", "done", "done", true},
      {"a 500, the supplier did not act",
       [] { return Fault::ErrorCommon(500, QStringLiteral("Server is busy")); }, "failed", "failed",
       "failed", true},
      // A short request is out whole before the close: nobody can tell whether it acted. The
      // upload's body is not: it never went out whole.
      {"closed before the body was read", &Fault::DropUnread, "no_answer", "no_answer", "failed",
       false},
      {"closed after the whole request was read, no answer", &Fault::Drop, "no_answer", "no_answer",
       "no_answer", false},
  };
  int run = 0;
  for (const ActionCase& action : Actions()) {
    for (const AnswerCase& answer : answers) {
      SCOPED_TRACE(std::string(action.name) + ", " + answer.why);
      ASSERT_TRUE(emulator_.Reset());
      ASSERT_TRUE(
          emulator_.SetSaves({{QStringLiteral("2024-05-01_10-00-00"), QStringLiteral("pwd-1")}}));
      if (answer.fault) {
        ASSERT_TRUE(emulator_.SetFault(QLatin1String(action.endpoint), answer.fault()));
      }
      const QString home = folder_.filePath(QStringLiteral("home-%1").arg(++run));
      const int before = Counter(action.counter);

      QStringList arguments{QStringLiteral("--api-base-url=") + emulator_.base_url(),
                            QStringLiteral("--json"), QStringLiteral("--yes")};
      arguments += action.arguments;
      const CliRun cli = RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments,
                                CliEnvironment(home, emulator_.serial()));

      const QJsonObject reply = QJsonDocument::fromJson(cli.out.toUtf8()).object();
      const QString expected = QString::fromLatin1(
          QLatin1String(action.name) == QLatin1String("upload") ? answer.upload_result
          : action.reply_read                                   ? answer.reply_read_result
                                                                : answer.result);
      EXPECT_EQ(reply.value(QStringLiteral("result")).toString(), expected)
          << cli.out.toStdString() << cli.err.toStdString();
      EXPECT_EQ(reply.value(QStringLiteral("action")).toString(), QLatin1String(action.kind));
      const bool done = expected == QLatin1String("done");
      const bool failed = expected == QLatin1String("failed");
      EXPECT_EQ(cli.exit_code, done ? 0 : 1);
      EXPECT_EQ(reply.value(QStringLiteral("may_have_acted")).toBool(), !done && !failed);

      // The verdict never contradicts the supplier: "done" only when it acted, "failed" only
      // when it did not.
      const bool acted = Counter(action.counter) > before;
      if (done) {
        EXPECT_TRUE(acted);
      }
      if (failed) {
        EXPECT_FALSE(acted);
      }
      if (expected == QLatin1String("answer_unreadable")) {
        EXPECT_TRUE(acted);
        EXPECT_TRUE(reply.value(QStringLiteral("message"))
                        .toString()
                        .contains(QStringLiteral("answer could not be read")))
            << reply.value(QStringLiteral("message")).toString().toStdString();
      }

      // The cool-down starts wherever the supplier acted or may have; a rollback's supplier
      // restarts the server to load the save whatever it answers.
      const bool rollback = QLatin1String(action.name) == QLatin1String("rollback");
      const bool cool_down = !failed || (rollback && answer.answered);
      EXPECT_EQ(QFileInfo::exists(home + QStringLiteral("/state/quillet/last-restart")), cool_down);
    }
  }
}

}  // namespace
}  // namespace quillet
