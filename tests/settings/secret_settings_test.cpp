// The password settings as they may be shown: a set password hidden, everything else as written.
#include "settings/secret_settings.h"
#include "settings/world_option_list.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(SecretSettings, SetPasswordsAreHiddenOtherValuesShownAsWritten) {
  struct Case {
    const char* key;
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"AdminPassword", "\"s3cret\"", "<hidden>"},
      {"ServerPassword", "plain", "<hidden>"},
      {"AdminPassword", "\"\"", "\"\""},  // no password: nothing to hide
      {"ServerPassword", "", ""},
      {"ServerName", "\"s3cret\"", "\"s3cret\""},
      {"adminpassword", "\"x\"", "\"x\""},  // keys match exactly, as the option list does
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShownSettingValue(c.key, c.value), c.shown) << c.key << "=" << c.value;
}

TEST(SecretSettings, ShownListKeepsOrderAndRepeatsAndLeavesTheOriginalAlone) {
  WorldOptionList list;
  ASSERT_TRUE(list.ParseOptionList(
      "(ServerName=\"A, B\",AdminPassword=\"pw1\",ServerPassword=\"\",AdminPassword=\"pw2\")"));
  const WorldOptionList shown = ShownOptionList(list);
  EXPECT_EQ(shown.ToOptionListText(),
            "(ServerName=\"A, B\",AdminPassword=<hidden>,ServerPassword=\"\","
            "AdminPassword=<hidden>)");
  EXPECT_EQ(list.FindValue("AdminPassword"), "\"pw1\"");
}

}  // namespace
}  // namespace quillet
