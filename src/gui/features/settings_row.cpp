/*
 * Builds one settings row and keeps its control, its look and its written value in step. The
 * constructor picks a value control by the item's type, lays it out right of the painted label,
 * then places the reset button by hand in the margin the layout leaves. ShowValue fills the
 * control with `showing_value_` set, so the controls' own handlers skip their validity and
 * change-mark work, and then updates the mark once. SetValid is the single place validity is
 * stored (as the border colour) and reported to the form's callback. GetKeyValue turns the control
 * back into the pair to write, keeping a value exactly as read while the owner leaves it alone.
 */
#include "gui/features/settings_row.h"

#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/switch_button.h"
#include "service/user_message.h"
#include "settings/config_text.h"
#include "settings/form_rules.h"
#include "settings/secret_settings.h"
#include "settings/shown_value.h"
#include "skin/language_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace quillet {
namespace {

constexpr int kSideInset = 14;
constexpr int kMarkSize = 6;
constexpr int kGap = 6;
constexpr int kLabelWidth = 200;
constexpr int kResetSize = 20;
// Worked out: 492 - 28 - 6 - 200 - 20 - 18 - 8 gives a value area of 212 pixels.
constexpr int kValueAreaWidth =
    SettingsRow::kWidth - 2 * kSideInset - kMarkSize - kLabelWidth - kResetSize - 3 * kGap - 8;
// Wide enough for most hints, so that most fields line up; a longer hint widens its own.
constexpr int kRangeHintMinWidth = 112;
constexpr int kRangeHintPixelSize = 11;
constexpr int kToggleSize = 24;
constexpr int kFieldHeight = 26;
constexpr int kLabelPixelSize = 13;
constexpr char kRangeTextId[] = "res_range";
constexpr char kResetTextId[] = "res_setting_reset_default";
constexpr char kChangedTextId[] = "res_setting_changed";
constexpr char kShowPasswordTextId[] = "res_setting_show_password";

// Sets a property the skin's style sheet matches on, and lets the sheet look at it again. An unset
// property reads as false, as the style sheet's selectors see it.
void SetStyleProperty(QWidget* widget, const char* name, bool value) {
  // A null widget is allowed, so SetValid can pass the field and the drop-down whatever the row's
  // kind. An unchanged value returns early and skips the costly re-polish.
  if (!widget || widget->property(name).toBool() == value) return;
  widget->setProperty(name, value);
  // Unpolish and polish make the style sheet match its selectors again on the new property;
  // without them the old look stays.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

}  // namespace

SettingsRow::SettingsRow(const EditItemModel* item, const QString& catalogue_default,
                         QWidget* parent)
    : QFrame(parent),
      item_(item),
      catalogue_default_(catalogue_default),
      border_colour_(QColor::fromRgba(kValidBorder)),
      background_colour_(QColor::fromRgba(kEnabledBackground)),
      label_colour_(QColor::fromRgba(kEnabledLabel)) {
  // The key in the object name tells the rows apart by name.
  setObjectName(QStringLiteral("setting_row_") + item->key);
  setFixedSize(kWidth, kHeight);
  setMouseTracking(true);
  // The reset button is not in the layout: BuildControls leaves a right margin of 40 pixels (14 +
  // 20 + 6), and ResetRect puts the button there.
  BuildControls();
  reset_button_ = new QToolButton(this);
  reset_button_->setObjectName(QStringLiteral("reset_button"));
  reset_button_->setProperty("skinStyle", QStringLiteral("row_reset"));
  reset_button_->setText(QStringLiteral("\u21BA"));
  reset_button_->setGeometry(ResetRect());
  reset_button_->setFocusPolicy(Qt::StrongFocus);
  reset_button_->setCursor(Qt::PointingHandCursor);
  connect(reset_button_, &QToolButton::clicked, this, [this] {
    // Only an enabled row resets.
    if (row_enabled_) ResetToDefault();
  });
  // Fills the range hint and tool tips before the form gives a help text. The reset button already
  // exists here, so it gets its tool tip and accessible name now.
  SetTexts(QString());
  // The item's current value, shown and checked like any other.
  ShowValue(item->value);
}

void SettingsRow::BuildControls() {
  auto* layout = new QHBoxLayout(this);
  // Left margin 492 - 14 - 20 - 6 - 212 = 240 clears the mark and label painted at 14 to 226. The
  // right margin is 40, so the layout's inner width is exactly the 212-pixel value area, and the
  // stretch pushes narrower controls to its right edge.
  layout->setContentsMargins(kWidth - kSideInset - kResetSize - kGap - kValueAreaWidth, 0,
                             kSideInset + kResetSize + kGap, 0);
  layout->setSpacing(kGap);
  layout->addStretch(1);
  switch (item_->type) {
    case kEditText:
      BuildTextField(layout);
      break;
    case kEditSwitch:
      BuildSwitch(layout);
      break;
    case kEditDropDown:
      BuildDropDown(layout);
      break;
    case kEditCheckSet:
      BuildCheckSet(layout);
      break;
    // An unknown type builds no control: value_control is null and GetKeyValue gives none.
    default:
      break;
  }
}

void SettingsRow::BuildTextField(QLayout* layout) {
  value_field_ = new QLineEdit(this);
  value_field_->setObjectName(QStringLiteral("value_field"));
  value_field_->setProperty("skinStyle", QStringLiteral("setting_field"));
  // The field takes the whole value area here; the password toggle and the range hint each narrow
  // it afterwards.
  value_field_->setFixedSize(kValueAreaWidth, kFieldHeight);
  layout->addWidget(value_field_);
  if (IsSecretSetting(item_->key)) BuildPasswordToggle(layout);
  // Only items with a range get a hint; its text and width come from SetTexts.
  if (!item_->allowed_range.isEmpty()) {
    range_hint_ = new QLabel(this);
    range_hint_->setObjectName(QStringLiteral("range_hint"));
    range_hint_->setProperty("skinStyle", QStringLiteral("range_hint"));
    range_hint_->setTextFormat(Qt::PlainText);
    QFont hint_font = range_hint_->font();
    hint_font.setPixelSize(kRangeHintPixelSize);
    range_hint_->setFont(hint_font);
    layout->addWidget(range_hint_);
  }
  // This also runs when ShowValue sets the text, so a shown text is checked as if typed;
  // ValueChanged itself does nothing while a value is being shown.
  Subscribe(value_field_, QStringLiteral("textchanged"), [this] {
    ValidateRange();
    ValueChanged();
  });
}

void SettingsRow::BuildPasswordToggle(QLayout* layout) {
  // A password shows as dots until the owner asks to see it.
  value_field_->setEchoMode(QLineEdit::Password);
  // Worked out: 212 - 24 - 6 leaves 182 pixels for the masked field.
  value_field_->setFixedWidth(kValueAreaWidth - kToggleSize - kGap);
  show_password_ = new QToolButton(this);
  show_password_->setObjectName(QStringLiteral("password_show_toggle"));
  show_password_->setProperty("skinStyle", QStringLiteral("row_reset"));
  show_password_->setCheckable(true);
  show_password_->setFixedSize(kToggleSize, kToggleSize);
  show_password_->setFocusPolicy(Qt::StrongFocus);
  show_password_->setText(QStringLiteral("\u25C9"));
  connect(show_password_, &QToolButton::toggled, this, [this](bool shown) {
    value_field_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  layout->addWidget(show_password_);
}

void SettingsRow::BuildSwitch(QLayout* layout) {
  switch_ = new SwitchButton(this);
  switch_->setObjectName(QStringLiteral("switch"));
  // The form subscribes "selectchanged" on controlling switches; the row's own bookkeeping uses
  // the signal, so that the two never replace each other.
  connect(switch_, &QAbstractButton::toggled, this, [this] {
    // A toggle by the owner always leaves a valid value. A toggle caused by ShowValue leaves
    // validity to ShowValue's own check of the read text.
    if (!showing_value_) SetValid(true);
    ValueChanged();
  });
  layout->addWidget(switch_);
}

void SettingsRow::BuildDropDown(QLayout* layout) {
  drop_down_ = new ValueComboBox(this);
  drop_down_->setObjectName(QStringLiteral("drop_down"));
  drop_down_->setProperty("skinStyle", QStringLiteral("dropdown_style"));
  drop_down_->setFixedWidth(kValueAreaWidth);
  for (const EditDropItem& choice : item_->drop_values)
    drop_down_->addItem(choice.name, choice.value);
  connect(drop_down_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A chosen entry clears the placeholder that showed a refused value and makes the row valid.
    // Index -1 (no selection) and changes during ShowValue leave both as they are.
    if (!showing_value_ && index >= 0) {
      drop_down_->setPlaceholderText(QString());
      SetValid(true);
    }
    ValueChanged();
  });
  layout->addWidget(drop_down_);
}

void SettingsRow::BuildCheckSet(QLayout* layout) {
  check_set_ = new QWidget(this);
  check_set_->setObjectName(QStringLiteral("check_set"));
  check_set_->setFixedWidth(kValueAreaWidth);
  auto* boxes = new QHBoxLayout(check_set_);
  boxes->setContentsMargins(0, 0, 0, 0);
  boxes->setSpacing(kGap);
  for (const EditDropItem& choice : item_->drop_values) {
    auto* box = new QCheckBox(choice.name, check_set_);
    box->setObjectName(QStringLiteral("check_") + choice.value);
    box->setProperty("skinStyle", QStringLiteral("setting_check"));
    box->setProperty("choiceValue", choice.value);
    connect(box, &QAbstractButton::toggled, this, [this] {
      // An owner's toggle keeps the row valid only while at least one box stays checked;
      // unchecking the last box refuses the row.
      if (!showing_value_) SetValid(!CheckedValues().isEmpty());
      ValueChanged();
    });
    boxes->addWidget(box);
    check_boxes_.append(box);
  }
  boxes->addStretch(1);
  layout->addWidget(check_set_);
}

// The values come in box order, which is choice order, not the order of the shown value.
QStringList SettingsRow::CheckedValues() const {
  QStringList values;
  for (const QCheckBox* box : check_boxes_)
    if (box->isChecked()) values.append(box->property("choiceValue").toString());
  return values;
}

// Called again on a language change, so every text here is rebuilt, not added to.
void SettingsRow::SetTexts(const QString& help_text) {
  if (range_hint_) {
    const QString hint = FillStringPlaceholders(LanguageText(QString::fromLatin1(kRangeTextId)),
                                                {ShownRangeText(item_->allowed_range)});
    range_hint_->setText(hint);
    range_hint_->setToolTip(hint);
    FitRangeHint();
  }
  help_text_ = help_text;
  // The row's tool tip: name, newline, key, then ": " and the help text when there is one.
  tool_tip_ = item_->name + QLatin1Char('\n') + item_->key;
  if (!help_text.isEmpty()) tool_tip_ += QStringLiteral(": ") + help_text;
  setToolTip(tool_tip_);
  reset_text_ = LanguageText(QString::fromLatin1(kResetTextId));
  changed_text_ = LanguageText(QString::fromLatin1(kChangedTextId));
  if (reset_button_) {
    reset_button_->setToolTip(reset_text_);
    reset_button_->setAccessibleName(reset_text_ + QStringLiteral(": ") + item_->name);
  }
  if (show_password_)
    show_password_->setToolTip(LanguageText(QString::fromLatin1(kShowPasswordTextId)));
}

// Example: a hint measuring 90 pixels needs max(112, 94) = 112, so the field keeps 212 - 112 - 6 =
// 94. A hint measuring 150 pixels needs 154, leaving the field 52.
void SettingsRow::FitRangeHint() {
  // The whole hint is shown: the field gives up what the hint needs.
  const int needed = std::max(
      kRangeHintMinWidth, range_hint_->fontMetrics().horizontalAdvance(range_hint_->text()) + 4);
  range_hint_->setFixedWidth(needed);
  value_field_->setFixedWidth(kValueAreaWidth - needed - kGap);
}

// The form chains these lists row after row for Tab; the reset button always comes last.
QList<QWidget*> SettingsRow::TabStops() const {
  QList<QWidget*> stops;
  if (value_field_) stops << value_field_;
  if (show_password_) stops << show_password_;
  if (switch_) stops << switch_;
  if (drop_down_) stops << drop_down_;
  for (QCheckBox* box : check_boxes_) stops << box;
  stops << reset_button_;
  return stops;
}

QString SettingsRow::ProblemSummary() const {
  if (item_->type == kEditText && !item_->allowed_range.isEmpty())
    return item_->name + QStringLiteral(": ") + ShownRangeText(item_->allowed_range);
  return item_->name;
}

// A check-set row gives its container, so enabling or focusing acts on the whole set. A row of
// unknown type gives null, because `drop_down_` stays null there.
QWidget* SettingsRow::value_control() const {
  if (value_field_) return value_field_;
  if (switch_) return switch_;
  if (check_set_) return check_set_;
  return drop_down_;
}

std::optional<WorldOption> SettingsRow::GetKeyValue() const {
  switch (item_->type) {
    case kEditText:
      // Left as shown, the value is written as it was read ("30.000000" stays so).
      if (value_field_->text() == untouched_text_) return WorldOption{item_->key, untouched_value_};
      return WorldOption{item_->key, TextRowValue(*item_, value_field_->text())};
    case kEditSwitch:
      return WorldOption{item_->key, SwitchRowValue(switch_->isChecked())};
    case kEditDropDown:
      // No pair, so the list keeps whatever value it held.
      if (drop_down_->currentIndex() < 0) return std::nullopt;
      return WorldOption{item_->key, drop_down_->currentData().toString()};
    case kEditCheckSet: {
      // The shown value as written (its order kept) while the same boxes are checked.
      QStringList checked = CheckedValues();
      QStringList shown;
      if (ParseCheckSet(*item_, shown_check_value_, &shown)) {
        // Both sides are sorted, so only the set of checked choices counts, not their order. A
        // shown value that fails to parse always falls through to a fresh value built from the
        // boxes.
        std::sort(checked.begin(), checked.end());
        std::sort(shown.begin(), shown.end());
        if (checked == shown) return WorldOption{item_->key, shown_check_value_};
      }
      return WorldOption{item_->key, CheckSetValue(*item_, CheckedValues())};
    }
    default:
      return std::nullopt;
  }
}

QString SettingsRow::ControllingValue() const {
  const std::optional<WorldOption> pair = GetKeyValue();
  return pair ? pair->value : QString();
}

void SettingsRow::ShowValue(const QString& option_value) {
  showing_value_ = true;
  switch (item_->type) {
    case kEditText: {
      // The text to display for the option value. `untouched_value_` is what that text would
      // write, and GetKeyValue returns it while the text stays unchanged.
      const QString read = RowDisplayText(*item_, option_value);
      untouched_value_ = TextRowValue(*item_, read);
      // A number shows without trailing zeros when that is the same number to the range check.
      QString text = item_->is_string ? read : TrimmedNumberText(read);
      // When trimming would change the range check's verdict, the text as read is kept, so the
      // shown validity matches the value.
      if (IsRowTextValid(*item_, read) != IsRowTextValid(*item_, text)) text = read;
      untouched_text_ = text;
      // Setting an identical text emits no change signal, so the range check has to be run by
      // hand.
      if (value_field_->text() == text)
        ValidateRange();  // the same text gives no change notice, but a fresh check
      else
        value_field_->setText(text);
      // The start of a long text stays in view.
      value_field_->setCursorPosition(0);
      break;
    }
    case kEditSwitch: {
      const bool on = IsSwitchOnValue(option_value);
      switch_->setChecked(on);
      // A switch shows only "True" or "False" (in any case).
      SetValid(IsSwitchValue(option_value));
      break;
    }
    case kEditDropDown:
      ShowDropDownValue(option_value);
      break;
    case kEditCheckSet: {
      // A value that is not a set of known choices checks nothing and marks the row invalid.
      QStringList checked;
      ParseCheckSet(*item_, option_value, &checked);
      // Stored before the boxes change, so GetKeyValue compares against this value.
      shown_check_value_ = option_value;
      for (QCheckBox* box : check_boxes_)
        box->setChecked(checked.contains(box->property("choiceValue").toString()));
      // Validity comes from the value itself. The boxes' handlers skip SetValid while
      // `showing_value_` is set, so the value's check is what remains.
      SetValid(IsCheckSetValue(*item_, option_value));
      break;
    }
    default:
      break;
  }
  // The flag is cleared before ValueChanged, so the changed mark is checked once for the whole
  // show and not once per toggled control.
  showing_value_ = false;
  ValueChanged();
}

void SettingsRow::ShowDropDownValue(const QString& option_value) {
  const int index = DropDownChoiceIndex(*item_, option_value);
  drop_down_->setCurrentIndex(index);
  // A value that is no choice shows as it was written, in the refused look, until one is chosen.
  drop_down_->setPlaceholderText(index >= 0 ? QString() : option_value);
  // An index of -1 means no choice matched: no selection, the raw value as placeholder, and the
  // row refused.
  SetValid(index >= 0);
}

// The default goes through ShowValue, so it is trimmed, checked and marked like a loaded value.
void SettingsRow::ResetToDefault() { ShowValue(catalogue_default_); }

void SettingsRow::ValidateRange() {
  if (!value_field_) return;
  SetValid(IsRowTextValid(*item_, value_field_->text()));
}

void SettingsRow::SetValid(bool valid) {
  // The border colour is the validity state: IsValid reads it back, so no separate flag can drift
  // from the look.
  const QColor border = QColor::fromRgba(valid ? kValidBorder : kInvalidColour);
  if (border != border_colour_) {
    border_colour_ = border;
    update();
  }
  SetStyleProperty(value_field_, "invalid", !valid);
  // A refused drop-down value shows (as the placeholder) in the style sheet's red.
  SetStyleProperty(drop_down_, "invalid", !valid);
  if (value_field_) {
    const QString text = value_field_->text();
    value_field_->setToolTip(valid ? QString()
                                   : RowTextProblemText(*item_, text, CheckRowText(*item_, text)));
  }
  // The callback runs on every check, even when validity did not change, so the form can recount
  // each time.
  if (change_callback_) change_callback_(valid);
}

void SettingsRow::SetRowEnabled(bool enabled) {
  row_enabled_ = enabled;
  // Disabling the check-set container also disables its boxes, because Qt passes the disabled
  // state down to children.
  if (QWidget* control = value_control()) control->setEnabled(enabled);
  if (show_password_) show_password_->setEnabled(enabled);
  if (reset_button_) reset_button_->setEnabled(enabled);
  label_colour_ = QColor::fromRgba(enabled ? kEnabledLabel : kDisabledLabel);
  background_colour_ = QColor::fromRgba(enabled ? kEnabledBackground : kDisabledBackground);
  update();
}

void SettingsRow::SetBaseline(const std::optional<QString>& baseline) {
  baseline_ = baseline;
  UpdateChangedMark();
}

bool SettingsRow::IsChanged() const {
  const std::optional<WorldOption> pair = GetKeyValue();
  // None against a baseline of none counts as unchanged. For example, a drop-down with no
  // selection, over a file that lacked the key, shows no mark.
  const std::optional<QString> now = pair ? std::optional<QString>(pair->value) : std::nullopt;
  return now != baseline_;
}

bool SettingsRow::DiffersFromCatalogueDefault() const {
  // The written forms are compared, not the raw strings. The shipped default goes through the same
  // untouched-value rule, so a default written differently but meaning the same thing does not
  // count as changed.
  EditItemModel shipped = *item_;
  shipped.value = catalogue_default_;
  const std::optional<QString> untouched = UntouchedRowValue(shipped);
  const std::optional<WorldOption> pair = GetKeyValue();
  return (pair ? std::optional<QString>(pair->value) : std::nullopt) != untouched;
}

void SettingsRow::UpdateChangedMark() {
  const bool changed = IsChanged();
  // Repaints only when the mark flips.
  if (changed == changed_mark_shown_) return;
  changed_mark_shown_ = changed;
  update();
}

void SettingsRow::ValueChanged() {
  if (showing_value_) return;
  UpdateChangedMark();
}

bool SettingsRow::Matches(const QString& filter) const {
  return filter.isEmpty() || item_->name.contains(filter, Qt::CaseInsensitive) ||
         item_->key.contains(filter, Qt::CaseInsensitive);
}

QRect SettingsRow::ChangedMarkRect() const {
  // The mark is centred vertically: (44 - 6) / 2 puts it at y = 19.
  return QRect(kSideInset, (kHeight - kMarkSize) / 2, kMarkSize, kMarkSize);
}

QRect SettingsRow::LabelRect() const {
  return QRect(kSideInset + kMarkSize + kGap, 0, kLabelWidth, kHeight);
}

QRect SettingsRow::ResetRect() const {
  // At x = 492 - 14 - 20 = 458 and y = (44 - 20) / 2 = 12, inside the layout's right margin.
  return QRect(kWidth - kSideInset - kResetSize, (kHeight - kResetSize) / 2, kResetSize,
               kResetSize);
}

void SettingsRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Four one-pixel fills: much cheaper than stroking a rectangle, for the same look.
  painter.fillRect(rect().adjusted(1, 1, -1, -1), background_colour_);
  painter.fillRect(0, 0, kWidth, 1, border_colour_);
  painter.fillRect(0, kHeight - 1, kWidth, 1, border_colour_);
  painter.fillRect(0, 1, 1, kHeight - 2, border_colour_);
  painter.fillRect(kWidth - 1, 1, 1, kHeight - 2, border_colour_);

  QFont label_font = font();
  label_font.setPixelSize(kLabelPixelSize);
  painter.setFont(label_font);
  painter.setPen(label_colour_);
  // Long names wrap inside the 200-pixel label column instead of running under the controls.
  painter.drawText(LabelRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, item_->name);

  // Antialiasing is turned on only after the fills and the label, so it affects just the round
  // mark.
  painter.setRenderHint(QPainter::Antialiasing);
  if (changed_mark_shown_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kChangedMarkColour));
    painter.drawEllipse(ChangedMarkRect());
  }
}

bool SettingsRow::event(QEvent* event) {
  // The painted mark and reset button have their own tool tips.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QString tip = tool_tip_;
    // Over the mark, with 4 pixels of slack around its 6-pixel circle, the tip says the value
    // changed; elsewhere it shows the name, key and help. Returning true keeps QFrame from showing
    // its own tip as well.
    if (changed_mark_shown_ && ChangedMarkRect().adjusted(-4, -4, 4, 4).contains(help->pos()))
      tip = changed_text_;
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QFrame::event(event);
}

void SettingsRow::enterEvent(QEnterEvent* event) {
  // The form shows this row's help text on hover.
  emit Hovered(this);
  QFrame::enterEvent(event);
}

}  // namespace quillet
