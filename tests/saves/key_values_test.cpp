// KeyValues reader: accepted texts and the failure rules.
#include "saves/key_values.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(KeyValuesTest, ReadsNestedBlocksCommentsAndKeepsEscapes) {
  const QString text = QString::fromUtf8(
      "\xEF\xBB\xBF// written by Steam\n"
      "\"AppState\"\n{\n"
      "\t\"appid\"\t\t\"2394010\" // the server\n"
      "\t\"name\"\t\t\"Palworld \\\"Dedicated\\\" Server\"\n"
      "\t\"installdir\"\t\"PalServer\"\n"
      "\t\"path\"\t\"D:\\\\Games\\n\"\n"
      "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\"english\"\n\t}\n"
      "}\n");
  QList<KeyValue> pairs;
  QString error;
  ASSERT_TRUE(ParseKeyValues(text, &pairs, &error)) << error.toStdString();
  ASSERT_EQ(pairs.size(), 1);
  // Lookup ignores case: "appstate" finds "AppState" and "APPID" finds "appid".
  const KeyValue* state = FindKeyValue(pairs, QStringLiteral("appstate"));
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->is_block);
  EXPECT_EQ(state->ChildValue(QStringLiteral("APPID")), QStringLiteral("2394010"));
  EXPECT_EQ(state->ChildValue(QStringLiteral("name")),
            QStringLiteral("Palworld \\\"Dedicated\\\" Server"));
  EXPECT_EQ(state->ChildValue(QStringLiteral("path")), QStringLiteral("D:\\\\Games\\n"));
  const KeyValue* config = state->Child(QStringLiteral("userconfig"));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->ChildValue(QStringLiteral("language")), QStringLiteral("english"));
  // ChildValue of a block child is empty; the block is reached only through Child.
  EXPECT_TRUE(state->ChildValue(QStringLiteral("UserConfig")).isEmpty());
  EXPECT_EQ(state->Child(QStringLiteral("missing")), nullptr);
}

TEST(KeyValuesTest, ChildLookupReturnsFirstMatchIgnoringCase) {
  QList<KeyValue> pairs;
  // With two keys that differ only in case, the first one's value is returned.
  ASSERT_TRUE(ParseKeyValues(QStringLiteral("\"A\" { \"key\" \"1\" \"KEY\" \"2\" }"), &pairs));
  EXPECT_EQ(pairs[0].ChildValue(QStringLiteral("Key")), QStringLiteral("1"));
}

struct FailureCase {
  const char* label;
  const char* text;
};

class KeyValuesFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(KeyValuesFailureTest, Fails) {
  QList<KeyValue> pairs;
  // A pre-filled entry shows that a failed parse neither clears nor appends to the output list.
  pairs.append(KeyValue{QStringLiteral("kept"), {}, {}, false});
  QString error;
  EXPECT_FALSE(ParseKeyValues(QString::fromUtf8(GetParam().text), &pairs, &error));
  // Every failure must carry a non-empty message.
  EXPECT_FALSE(error.isEmpty());
  ASSERT_EQ(pairs.size(), 1) << "the output is left alone on failure";
}

// In EscapedQuoteLeavesStringOpen a backslash before the quote keeps the string open, so the text
// ends inside it.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeyValuesFailureTest,
    ::testing::Values(FailureCase{"OpenBraceAsKey", "{ \"a\" \"b\" }"},
                      FailureCase{"OpenBraceAsKeyInBlock", "\"a\" { { } }"},
                      FailureCase{"CloseBraceAtTopLevel", "\"a\" \"b\" }"},
                      FailureCase{"CloseBraceAfterKey", "\"a\" { \"b\" }"},
                      FailureCase{"EndInsideBlock", "\"a\" { \"b\" \"c\""},
                      FailureCase{"EndInsideNestedBlock", "\"a\" { \"b\" { \"c\" \"d\" }"},
                      FailureCase{"UnterminatedString", "\"a\" \"b"},
                      FailureCase{"EscapedQuoteLeavesStringOpen", "\"a\" \"b\\\""},
                      FailureCase{"KeyWithoutValue", "\"a\""}),
    [](const ::testing::TestParamInfo<FailureCase>& param_info) { return param_info.param.label; });

// Empty text and text holding only a comment and whitespace both succeed with no pairs.
TEST(KeyValuesTest, AcceptsEmptyTextAndCommentOnlyText) {
  QList<KeyValue> pairs;
  EXPECT_TRUE(ParseKeyValues(QString(), &pairs));
  EXPECT_TRUE(pairs.isEmpty());
  EXPECT_TRUE(ParseKeyValues(QStringLiteral("// nothing here\n   \t"), &pairs));
  EXPECT_TRUE(pairs.isEmpty());
}

}  // namespace
}  // namespace quillet
