// The rules of one settings-form row on the shipped catalogue: what a text row accepts and why it
// refuses, the value each kind of row writes, which stored values a row accepts, drop-down choices
// and dependencies, and that quillet-cli's overrides accept exactly what the form's rows accept.
#include "settings/form_rules.h"
#include "settings/catalogue.h"
#include "settings/config_text.h"
#include "settings/shipped_catalogue_fixture.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Test fixture whose lookup helper feeds every table below; catalogue_ is the shipped catalogue
// that the fixture loads.
class FormRulesTest : public test::ShippedCatalogueFixture {
 protected:
  // If a key is missing, this records a non-fatal failure and returns one shared,
  // default-constructed item instead of dereferencing null. The loop then carries on, and the
  // later expectations fail against that empty item.
  const EditItemModel& ItemOf(const char* key) {
    const EditItemModel* item = FindCatalogueItem(catalogue_, QString::fromLatin1(key));
    EXPECT_NE(item, nullptr) << key;
    static const EditItemModel none;
    return item ? *item : none;
  }
};

// One typed text for a row and the problem CheckRowText must report for it. The override test
// below reuses the same table.
struct TextCase {
  const char* key;
  const char* text;
  RowTextProblem problem;
};

// Texts that carry a comma and a second key's assignment, such as "1,bIsPvP=True", are refused as
// a whole rather than read up to the comma. Ranged items report kOutOfRange even for text that is
// no number, while unranged numbers report kNotANumber. Neither kind trims spaces.
const TextCase kTextCases[] = {
    // Strings: anything on one line without a double quote.
    {"ServerName", "Tom, Ann = friends", RowTextProblem::kNone},
    {"ServerName", "Tom's (home) server", RowTextProblem::kNone},
    {"ServerName", "", RowTextProblem::kNone},
    {"ServerName", "a\",AdminPassword=\"x", RowTextProblem::kForbiddenCharacter},
    {"AdminPassword", "pa\"ss", RowTextProblem::kForbiddenCharacter},
    {"ServerDescription", "line one\nline two", RowTextProblem::kForbiddenCharacter},
    {"ServerPassword", "x\ry", RowTextProblem::kForbiddenCharacter},
    {"RandomizerSeed", "\"", RowTextProblem::kForbiddenCharacter},
    {"ServerName", "abc\\", RowTextProblem::kForbiddenCharacter},
    {"ServerName", "C:\\Games\\World", RowTextProblem::kNone},
    // Numeric items without a range: one number and nothing else.
    {"RCONPort", "25575", RowTextProblem::kNone},
    {"RESTAPIPort", "8212", RowTextProblem::kNone},
    {"RCONPort", "1,bIsPvP=True", RowTextProblem::kNotANumber},
    {"RCONPort", "not a number", RowTextProblem::kNotANumber},
    {"RCONPort", "", RowTextProblem::kNotANumber},
    {"RESTAPIPort", " 8212", RowTextProblem::kNotANumber},
    {"RESTAPIPort", "8212)", RowTextProblem::kNotANumber},
    // Ranged items: the range check as the form has always done it.
    {"DayTimeSpeedRate", "5.0000001", RowTextProblem::kOutOfRange},
    {"DayTimeSpeedRate", "5", RowTextProblem::kNone},
    {"DayTimeSpeedRate", "", RowTextProblem::kOutOfRange},
    {"DayTimeSpeedRate", "1 ", RowTextProblem::kOutOfRange},
    {"ExpRate", "fast", RowTextProblem::kOutOfRange},
    {"ExpRate", "2,bIsPvP=True", RowTextProblem::kOutOfRange},
    {"CoopPlayerMaxNum", "8", RowTextProblem::kNone},
    {"CoopPlayerMaxNum", "9", RowTextProblem::kOutOfRange},
    // List items: empty, or the game's parenthesised list of names.
    {"DenyTechnologyList", "", RowTextProblem::kNone},
    {"DenyTechnologyList", "(Tech_A,Tech_B)", RowTextProblem::kNone},
    {"DenyTechnologyList", "(\"Tech A\",Tech.B)", RowTextProblem::kNone},
    {"DenyTechnologyList", "()", RowTextProblem::kNone},
    {"DenyTechnologyList", "Tech_A", RowTextProblem::kNotAList},
    {"DenyTechnologyList", "(A),bIsPvP=True", RowTextProblem::kNotAList},
    {"DenyTechnologyList", "(A,(B))", RowTextProblem::kNotAList},
    {"DenyTechnologyList", "(A,\"B)", RowTextProblem::kNotAList},
    {"DenyTechnologyList", "(A,)", RowTextProblem::kNotAList},
    // Rows of other kinds have no typed text to refuse.
    {"bIsPvP", "anything", RowTextProblem::kNone},
    {"Difficulty", "anything", RowTextProblem::kNone},
};

// For every case, IsRowTextValid must agree with CheckRowText reporting kNone.
TEST_F(FormRulesTest, CheckRowText) {
  for (const TextCase& c : kTextCases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(CheckRowText(ItemOf(c.key), text), c.problem) << c.key << " / " << c.text;
    EXPECT_EQ(IsRowTextValid(ItemOf(c.key), text), c.problem == RowTextProblem::kNone) << c.key;
  }
}

// The override is built as key, '=', text. "Tom, Ann = friends" must still resolve to ServerName
// with the whole remainder as its value, so the override splits only at the first '='.
TEST_F(FormRulesTest, TheCliOverridesAcceptExactlyWhatTheRowsAccept) {
  for (const TextCase& c : kTextCases) {
    const EditItemModel& item = ItemOf(c.key);
    // Switches and drop-downs have no typed text, so only text rows are compared.
    if (item.type != kEditText) continue;
    const QString text = QString::fromUtf8(c.text);
    WorldOption option;
    QString error;
    const bool accepted =
        ResolveOverride(catalogue_, QString::fromLatin1(c.key) + '=' + text, &option, &error);
    EXPECT_EQ(accepted, IsRowTextValid(item, text)) << c.key << " / " << c.text;
    if (accepted) {
      EXPECT_EQ(option.value, TextRowValue(item, text));
    } else {
      // A refused override must give, word for word, the message the row would show.
      EXPECT_EQ(error, RowTextProblemText(item, text, CheckRowText(item, text)));
    }
  }
}

// Accepted text gives an empty message. String rows name only the key, never the refused value.
// Number and range messages quote the value, and float ranges print six decimals.
TEST_F(FormRulesTest, ProblemTexts) {
  const struct {
    const char* key;
    const char* text;
    const char* message;
  } cases[] = {
      {"ServerName", "ok", ""},
      {"ServerName", "a\"b",
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {"RCONPort", "1,2", "The value \"1,2\" of RCONPort is not a number"},
      {"ExpRate", "0", "The value \"0\" of ExpRate is outside its range 0.100000-9999.000000"},
  };
  for (const auto& c : cases) {
    const EditItemModel& item = ItemOf(c.key);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(RowTextProblemText(item, text, CheckRowText(item, text)),
              QString::fromUtf8(c.message));
  }
}

// String rows drop the surrounding quotes and every inner double quote for display, so "a"b" shows
// as ab, and they are rewritten wrapped in one pair. Numeric rows show and write the stored text
// unchanged, even when it is quoted.
TEST_F(FormRulesTest, ShownTextAndWrittenValueOfTextRows) {
  const struct {
    const char* key;
    const char* stored;   // as the option list holds it
    const char* shown;    // in the row's field
    const char* written;  // when the field is saved untouched
  } cases[] = {
      {"ServerName", "\"Default Palworld Server\"", "Default Palworld Server",
       "\"Default Palworld Server\""},
      {"ServerName", "\"a\"b\"", "ab", "\"ab\""},
      {"AdminPassword", "\"\"", "", "\"\""},
      {"ExpRate", "1.000000", "1.000000", "1.000000"},
      {"RCONPort", "\"25575\"", "\"25575\"", "\"25575\""},  // numbers keep what they hold
  };
  for (const auto& c : cases) {
    const EditItemModel& item = ItemOf(c.key);
    const QString shown = RowDisplayText(item, QString::fromUtf8(c.stored));
    EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.key;
    EXPECT_EQ(TextRowValue(item, shown), QString::fromUtf8(c.written)) << c.key;
    // UntouchedRowValue on the stored value must match the display-then-write round trip, so
    // saving an unedited form rewrites nothing differently.
    EditItemModel current = item;
    current.value = QString::fromUtf8(c.stored);
    EXPECT_EQ(UntouchedRowValue(current), QString::fromUtf8(c.written)) << c.key;
  }
}

// Switches are written capitalised. Only "true", in any case and without surrounding spaces,
// counts as on; every other value is off.
TEST_F(FormRulesTest, Switches) {
  EXPECT_EQ(SwitchRowValue(true), "True");
  EXPECT_EQ(SwitchRowValue(false), "False");
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"True", true}, {"true", true}, {"TRUE", true}, {"False", false},
               {"yes", false}, {"1", false},   {"", false},    {" True", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSwitchOnValue(c.value), c.on) << c.value;
  // A switch shows only these as they are; anything else is off and refused.
  const struct {
    const char* value;
    bool shown;
  } shown_cases[] = {{"True", true},  {"true", true},    {"FALSE", true},
                     {"fAlSe", true}, {"yes", false},    {"0", false},
                     {"", false},     {" False", false}, {"Falsey", false}};
  // IsSwitchValue needs the whole value to be one of the two words in any case, so "Falsey" and "
  // False" are refused.
  for (const auto& c : shown_cases) EXPECT_EQ(IsSwitchValue(c.value), c.shown) << c.value;
}

// A value of the local settings file (or an imported file) as the row for its item shows it:
// accepted exactly when the row would not be red.
TEST_F(FormRulesTest, StoredValues) {
  // The same checks apply to stored text. Switches ignore case, but drop-down values must match
  // exactly. A quoted number is refused here even though a numeric row displays it unchanged.
  const struct {
    const char* key;
    const char* value;
    const char* problem;  // empty when accepted
  } cases[] = {
      {"ServerName", "\"Tom's server\"", ""},
      {"ServerName", "\"\"", ""},
      {"ServerName", "\"a\"b\"", ""},  // the row shows "ab"
      {"ServerName", "\"abc\\\"",
       "The value of ServerName must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {"AdminPassword", "\"line\nbreak\"",
       "The value of AdminPassword must not hold a double quote or a line break, nor end in a "
       "backslash"},
      {"ExpRate", "1.000000", ""},
      {"ExpRate", "0", "The value \"0\" of ExpRate is outside its range 0.100000-9999.000000"},
      {"ExpRate", "fast",
       "The value \"fast\" of ExpRate is outside its range 0.100000-9999.000000"},
      {"CoopPlayerMaxNum", "9", "The value \"9\" of CoopPlayerMaxNum is outside its range 1-8"},
      {"RCONPort", "25575", ""},
      {"RCONPort", "\"25575\"", "The value \"\"25575\"\" of RCONPort is not a number"},
      {"bIsPvP", "False", ""},
      {"bIsPvP", "TRUE", ""},
      {"bIsPvP", "yes", "The value \"yes\" of the switch bIsPvP is neither True nor False"},
      {"bIsPvP", "1", "The value \"1\" of the switch bIsPvP is neither True nor False"},
      {"DeathPenalty", "ItemAndEquipment", ""},
      {"DeathPenalty", "itemandequipment",
       "The value \"itemandequipment\" of DeathPenalty is not one of: None, Item, "
       "ItemAndEquipment, All"},
      {"RandomizerType", "None", ""},
      {"RandomizerType", "3", "The value \"3\" of RandomizerType is not one of: None, 1, 2"},
  };
  for (const auto& c : cases) {
    const EditItemModel& item = ItemOf(c.key);
    const QString value = QString::fromUtf8(c.value);
    const QString problem = QString::fromUtf8(c.problem);
    EXPECT_EQ(IsStoredValueAccepted(item, value), problem.isEmpty()) << c.key << " / " << c.value;
    EXPECT_EQ(StoredValueProblemText(item, value), problem) << c.key << " / " << c.value;
  }
  // Items of no known kind have no row to refuse anything.
  EditItemModel other = ItemOf("ExpRate");
  // This copy keeps ExpRate's range and value and changes only the kind, so any refusal could only
  // come from the range.
  other.type = 7;
  EXPECT_TRUE(IsStoredValueAccepted(other, "anything"));
  EXPECT_EQ(StoredValueProblemText(other, "anything"), QString());
  // Every shipped default is accepted: an untouched catalogue is never refused.
  for (const EditItemModel& item : catalogue_)
    EXPECT_TRUE(IsStoredValueAccepted(item, item.value)) << item.key.toStdString();
}

// Matching is against each choice's value, exactly and case-sensitively, and never against its
// label. The result is -1 when nothing matches or the item has no choices.
TEST_F(FormRulesTest, DropDownChoices) {
  const struct {
    const char* key;
    const char* value;
    int index;
  } cases[] = {
      {"RandomizerType", "None", 0},
      {"RandomizerType", "1", 1},
      {"RandomizerType", "2", 2},
      {"RandomizerType", "none", -1},
      {"RandomizerType", "Completely Random", -1},
      {"DeathPenalty", "ItemAndEquipment", 2},
      {"Difficulty", "Custom", -1},  // the label, not the value
      {"ExpRate", "1.000000", -1},   // placeholder strings are no choices
  };
  for (const auto& c : cases)
    EXPECT_EQ(DropDownChoiceIndex(ItemOf(c.key), c.value), c.index) << c.key << " / " << c.value;

  // A duplicate value is appended as a fourth choice. Index 3 rather than 1 shows the search
  // reports the last match.
  EditItemModel twice = ItemOf("RandomizerType");
  EditDropItem again;
  again.name = "Again";
  again.value = "1";
  twice.drop_values.append(again);
  EXPECT_EQ(DropDownChoiceIndex(twice, "1"), 3);  // the last matching choice
}

// CrossplayPlatforms: a set of the four platforms, written as the game's parenthesised list.
TEST_F(FormRulesTest, CheckSets) {
  // A set parses only as a parenthesised list with no spaces, naming known platforms once each.
  // The row also needs at least one platform, so "()" parses but is refused.
  const EditItemModel& item = ItemOf("CrossplayPlatforms");
  const struct {
    const char* value;
    bool parses;
    QStringList checked;
    bool accepted;  // by the row: at least one platform
  } cases[] = {
      {"(Steam,Xbox,PS5,Mac)", true, {"Steam", "Xbox", "PS5", "Mac"}, true},
      {"(Mac,Steam)", true, {"Mac", "Steam"}, true},
      {"(PS5)", true, {"PS5"}, true},
      {"()", true, {}, false},
      {"(Steam,Switch)", false, {}, false},
      {"(Steam,Steam)", false, {}, false},
      {"(steam)", false, {}, false},
      {"Steam,Xbox", false, {}, false},
      {"(Steam, Xbox)", false, {}, false},
      {"", false, {}, false},
  };
  for (const auto& c : cases) {
    // The list is pre-filled so the expectation shows ParseCheckSet clears it on every call.
    // Success fills it in the text's own order; failure leaves it empty.
    QStringList checked = {"left over"};
    EXPECT_EQ(ParseCheckSet(item, c.value, &checked), c.parses) << c.value;
    EXPECT_EQ(checked, c.checked) << c.value;
    EXPECT_EQ(IsCheckSetValue(item, c.value), c.accepted) << c.value;
    EXPECT_EQ(IsStoredValueAccepted(item, c.value), c.accepted) << c.value;
    EXPECT_EQ(StoredValueProblemText(item, c.value).isEmpty(), c.accepted) << c.value;
  }
  // CheckSetValue writes in the catalogue's order whatever order it is given, and an empty
  // selection writes "()".
  EXPECT_EQ(CheckSetValue(item, {"Mac", "Steam"}), "(Steam,Mac)");
  EXPECT_EQ(CheckSetValue(item, {}), "()");
  EXPECT_EQ(StoredValueProblemText(item, "(Switch)"),
            "The value \"(Switch)\" of CrossplayPlatforms is not a list of one or more of: "
            "Steam,Xbox,PS5,Mac, such as (Steam,Xbox,PS5,Mac)");

  // An untouched row keeps a valid set as written; the CLI's --set writes the catalogue's order.
  EditItemModel shown = item;
  shown.value = "(Mac,Steam)";
  EXPECT_EQ(UntouchedRowValue(shown), "(Mac,Steam)");
  shown.value = "(Switch)";
  // An invalid stored set has no untouched value to keep.
  EXPECT_EQ(UntouchedRowValue(shown), std::nullopt);
  // Overrides may omit the parentheses, are reordered into catalogue order, and refuse empty sets
  // and trailing text. Every refusal names the key.
  const struct {
    const char* assignment;
    const char* value;  // null: refused
  } overrides[] = {
      {"CrossplayPlatforms=(Mac,Steam)", "(Steam,Mac)"},
      {"CrossplayPlatforms=PS5,Xbox", "(Xbox,PS5)"},
      {"CrossplayPlatforms=()", nullptr},
      {"CrossplayPlatforms=", nullptr},
      {"CrossplayPlatforms=Steam,Switch", nullptr},
      {"CrossplayPlatforms=(Steam),bIsPvP=True", nullptr},
  };
  for (const auto& o : overrides) {
    WorldOption option;
    QString error;
    EXPECT_EQ(ResolveOverride(catalogue_, o.assignment, &option, &error), o.value != nullptr)
        << o.assignment;
    if (o.value)
      EXPECT_EQ(option.value, o.value) << o.assignment;
    else
      EXPECT_TRUE(error.contains("CrossplayPlatforms")) << error.toStdString();
  }
}

// The controller's value is compared whole and case-sensitively, so "1,2" is not read as
// containing 1, and "true" does not enable what "True" does.
TEST_F(FormRulesTest, Dependencies) {
  const struct {
    const char* dependent;
    const char* controller_value;
    bool enabled;
  } cases[] = {
      {"RandomizerSeed", "1", true},
      {"RandomizerSeed", "2", true},
      {"RandomizerSeed", "None", false},
      {"RandomizerSeed", "1,2", false},
      {"bIsRandomizerPalLevelRandom", "2", true},
      {"bCharacterRecreateInHardcore", "True", true},
      {"bCharacterRecreateInHardcore", "true", false},  // exact, case-sensitive
      {"bCharacterRecreateInHardcore", "False", false},
      {"bDisplayPvPItemNumOnWorldMap_Player", "True", true},
      {"bDisplayPvPItemNumOnWorldMap_BaseCamp", "False", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DependencyEnables(ItemOf(c.dependent), c.controller_value), c.enabled)
        << c.dependent << " / " << c.controller_value;
}

}  // namespace
}  // namespace quillet
