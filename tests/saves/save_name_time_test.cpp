// Dates and times read from server save names: the written forms (the supplier emulator's start
// saves use the first), strictness against other digit runs and impossible dates, and the newest
// of a list.
#include <QTimeZone>

#include <gtest/gtest.h>

#include "saves/save_name_time.h"

namespace quillet {
namespace {

struct NameCase {
  const char* name;
  const char* time;  // "yyyy-MM-dd HH:mm:ss", or nullptr for none
};

class SaveNameTimeTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveNameTimeTest, ReadsOnlyTheWrittenForms) {
  const std::optional<QDateTime> time = SaveTimeFromName(QString::fromUtf8(GetParam().name));
  if (!GetParam().time) {
    EXPECT_FALSE(time.has_value()) << time->toString(Qt::ISODate).toStdString();
    return;
  }
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QString::fromLatin1(GetParam().time));
  EXPECT_EQ(time->timeZone(), QTimeZone::utc());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveNameTimeTest,
    ::testing::Values(
        NameCase{"2024-05-01 12:30:00", "2024-05-01 12:30:00"},
        NameCase{"Auto save 2024-05-03 21:15:09", "2024-05-03 21:15:09"},
        NameCase{"2024-05-01T08:00:00", "2024-05-01 08:00:00"},
        NameCase{"2024_05_01_12_30_00", "2024-05-01 12:30:00"},
        NameCase{"world_2023_12_31_23_59_59.bak", "2023-12-31 23:59:59"},
        NameCase{"20240501123000", "2024-05-01 12:30:00"},
        NameCase{"backup-20240229000000", "2024-02-29 00:00:00"}, NameCase{"My world", nullptr},
        NameCase{"", nullptr}, NameCase{"2024050112300", nullptr},  // 13 digits
        NameCase{"202405011230001", nullptr},                       // 15 digits
        NameCase{"A1B2C3 12345678901234", nullptr},                 // not a date
        NameCase{"20230229120000", nullptr},                        // no 29 February in 2023
        NameCase{"2024-13-01 12:30:00", nullptr}, NameCase{"2024-05-01 24:00:00", nullptr},
        NameCase{"2024-05-01 12:30", nullptr}, NameCase{"12024-05-01 12:30:00", nullptr},
        NameCase{"2024-05-01 12:30:001", nullptr}, NameCase{"19990501123000", nullptr}));

TEST(NewestSaveIndexTest, PicksTheLatestTimeWhateverTheOrder) {
  EXPECT_EQ(NewestSaveIndex({}), -1);
  EXPECT_EQ(NewestSaveIndex({QStringLiteral("a"), QStringLiteral("b")}), -1);
  // The emulator's start saves, in its order.
  EXPECT_EQ(
      NewestSaveIndex({QStringLiteral("2024-05-01 12:00:00"), QStringLiteral("2024-05-02 08:30:00"),
                       QStringLiteral("2024-05-03 21:15:00")}),
      2);
  EXPECT_EQ(NewestSaveIndex({QStringLiteral("no time"), QStringLiteral("20240601000000"),
                             QStringLiteral("2024_05_31_23_59_59"),
                             QStringLiteral("2024-06-01 00:00:00")}),
            1)
      << "the first of equal times";
}

}  // namespace
}  // namespace quillet
