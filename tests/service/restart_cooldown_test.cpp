// The restart cool-down shared through the record file: two cool-downs on one record stand for
// two programs (the window and quillet-cli). Real files in a temporary folder.
#include "service/restart_cooldown.h"
#include "service/restart_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quillet {
namespace {

class SharedCooldownTest : public ::testing::Test {
 protected:
  RestartCooldown Make() {
    return RestartCooldown([this] { return now_; }, record_);
  }

  QTemporaryDir dir_;
  // A folder that does not exist yet: the first mark makes it.
  QString record_ = dir_.filePath(QStringLiteral("state/quillet/last-restart"));
  qint64 now_ = 1'700'000'000;
};

TEST_F(SharedCooldownTest, AMarkInOneProgramClosesTheOtherForThreeMinutes) {
  RestartCooldown window = Make();
  RestartCooldown cli = Make();
  EXPECT_TRUE(cli.Allowed());
  window.Mark();
  EXPECT_EQ(ReadRestartRecord(record_), now_);
  EXPECT_FALSE(cli.Allowed());
  now_ += RestartCooldown::kSeconds;
  EXPECT_FALSE(cli.Allowed());
  EXPECT_FALSE(window.Allowed());
  now_ += 1;
  EXPECT_TRUE(cli.Allowed());
  EXPECT_TRUE(window.Allowed());
  // A cool-down made later (a new run of a program) reads the record too.
  cli.Mark();
  EXPECT_FALSE(Make().Allowed());
}

TEST_F(SharedCooldownTest, RecordIsOwnerOnlyInAPrivateFolder) {
  Make().Mark();
  const QFileInfo file(record_);
  EXPECT_EQ(file.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
  const QFileInfo folder(file.absolutePath());
  EXPECT_EQ(folder.permissions() & 0x0777,
            QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
  EXPECT_EQ(QDir(folder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("last-restart")});
}

TEST_F(SharedCooldownTest, RecordsThatCannotBeBelievedDoNotBlock) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(record_).absolutePath()));
  const struct {
    QByteArray content;
    bool allowed;
  } cases[] = {
      {"", true},
      {"not a time\n", true},
      {"-5\n", true},
      {QByteArray(100, '1'), true},
      {QByteArray::number(1'700'000'000 - 180) + "\n", false},
      {QByteArray::number(1'700'000'000 - 181) + "\n", true},
      // The clock went back a little: inside; a record a week ahead is broken.
      {QByteArray::number(1'700'000'000 + 3600) + "\n", false},
      {QByteArray::number(1'700'000'000 + 7 * 24 * 3600) + "\n", true},
  };
  for (const auto& c : cases) {
    QFile file(record_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.content);
    file.close();
    EXPECT_EQ(Make().Allowed(), c.allowed) << c.content.left(40).toStdString();
  }
}

TEST_F(SharedCooldownTest, AMarkThatCannotBeRecordedStillHoldsInItsProgram) {
  // A file where the folder belongs: the record cannot be written.
  QFile blocker(dir_.filePath(QStringLiteral("state")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  RestartCooldown cooldown = Make();
  cooldown.Mark();
  EXPECT_FALSE(cooldown.Allowed());
  EXPECT_FALSE(ReadRestartRecord(record_).has_value());
  EXPECT_TRUE(Make().Allowed());
}

TEST(RestartCooldownTest, WithoutRecordItLivesAsLongAsTheObject) {
  qint64 now = 1'700'000'000;
  RestartCooldown first([&] { return now; });
  first.Mark();
  EXPECT_FALSE(first.Allowed());
  EXPECT_TRUE(RestartCooldown([&] { return now; }).Allowed());
  now -= 10;  // the clock went back
  EXPECT_FALSE(first.Allowed());
}

// The seconds left agree with Allowed() at every second of the cool-down, in both programs.
TEST_F(SharedCooldownTest, TheSecondsLeftCountDownToTheOpening) {
  RestartCooldown window = Make();
  RestartCooldown cli = Make();
  EXPECT_EQ(cli.SecondsLeft(), 0);
  window.Mark();
  const qint64 marked = now_;
  for (now_ = marked; now_ <= marked + RestartCooldown::kSeconds + 2; ++now_) {
    for (const RestartCooldown* each : {&window, &cli}) {
      EXPECT_EQ(each->SecondsLeft(), std::max<qint64>(0, marked + 181 - now_)) << now_ - marked;
      EXPECT_EQ(each->Allowed(), each->SecondsLeft() == 0) << now_ - marked;
    }
  }
  // A clock set back behind the mark: a whole cool-down is left.
  now_ = marked - 50;
  EXPECT_EQ(cli.SecondsLeft(), RestartCooldown::kSeconds + 1);
  EXPECT_FALSE(cli.Allowed());
}

}  // namespace
}  // namespace quillet
