// Filling models from JSON text: types, absent keys, nested lists, and failures that keep what was
// read.
#include "base/json_model.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Child is the element type of Sample's list; its single key lets a test tell the list's elements
// apart by name.
struct Child : JsonModel {
  QString name;
  void ReadFields(JsonFieldReader& reader) override { reader.Field("name", &name); }
};

// Sample calls the reader once for each kind of field the tests use: int, qint64, bool, QString
// and a list of models. Its initial values are the ones AbsentKeysKeepDefaults expects to survive
// an empty object.
struct Sample : JsonModel {
  int count = 7;
  qint64 big = 0;
  bool flag = false;
  QString text = "default";
  QList<Child> children;
  void ReadFields(JsonFieldReader& reader) override {
    reader.Field("count", &count);
    reader.Field("big", &big);
    reader.Field("flag", &flag);
    reader.Field("text", &text);
    reader.ListField("children", &children);
  }
};

// The text also has an unknown key "extra" and a bare number among the children, yet Parse must
// still succeed. Unknown keys are ignored, and list elements that are not objects are dropped
// rather than failing the parse.
TEST(JsonModel, FillsEveryDeclaredType) {
  Sample sample;
  QString error;
  ASSERT_TRUE(sample.Parse(
      R"({"count": 42, "big": 5000000000, "flag": true, "text": "gr\u00fc\u00df",
          "children": [{"name": "a"}, 3, {"name": "b"}], "extra": 1})",
      &error))
      << error.toStdString();
  EXPECT_EQ(sample.count, 42);
  // 5000000000 is above the 32-bit range, so this checks that big is read as a full 64-bit value.
  EXPECT_EQ(sample.big, 5000000000LL);
  EXPECT_TRUE(sample.flag);
  EXPECT_EQ(sample.text, QString::fromUtf8("grüß"));
  ASSERT_EQ(sample.children.size(), 2);  // the non-object element is skipped
  EXPECT_EQ(sample.children[1].name, "b");
}

TEST(JsonModel, AbsentKeysKeepDefaults) {
  Sample sample;
  ASSERT_TRUE(sample.Parse("{}"));
  EXPECT_EQ(sample.count, 7);
  EXPECT_EQ(sample.text, "default");
}

TEST(JsonModel, FailuresAreReportedAndKeepWhatWasRead) {
  struct Case {
    const char* json;
    bool ok;
  };
  // The error string must be empty exactly when Parse succeeds. The failures cover empty text,
  // non-JSON, a top-level array, and a count given as a string, a fraction or a value beyond int.
  // They also cover a number for text, an object for children, and trailing text after an
  // otherwise valid object.
  const Case cases[] = {
      {"", false},
      {"not json", false},
      {"[1,2]", false},
      {R"({"count": "42"})", false},
      {R"({"count": 4.5})", false},
      {R"({"count": 3000000000})", false},
      {R"({"text": 12})", false},
      {R"({"children": {}})", false},
      {R"({"count": 1, "text": "x"})", true},
      {R"({"count": 1, "text": "x"} trailing)", false},
  };
  for (const Case& c : cases) {
    Sample sample;
    QString error;
    EXPECT_EQ(sample.Parse(c.json, &error), c.ok) << c.json;
    EXPECT_EQ(error.isEmpty(), c.ok) << c.json;
  }
  // "count" fails first, yet "text" after it is still filled in, so Parse keeps reading past a bad
  // field and reports false at the end.
  Sample partial;
  EXPECT_FALSE(partial.Parse(R"({"count": "x", "text": "kept"})"));
  EXPECT_EQ(partial.text, "kept");
}

}  // namespace
}  // namespace quillet
