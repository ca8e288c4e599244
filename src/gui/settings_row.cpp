/*
 * One row of the settings form: a changed mark, the setting's name, one value control chosen by
 * the item's type, and a reset button. ShowValue writes a stored option value into the control
 * with showing_value_ set, so the control's own change handlers neither count it as an edit nor
 * report it; it then sends a single ValueChanged. SetValid recolours the border, flags the text
 * field for the style sheet and reports validity through change_callback_. ValueChanged compares
 * GetKeyValue with the baseline to show the changed mark, then calls value_callback_. paintEvent
 * draws the background and border those calls choose.
 */
#include "gui/settings_row.h"

#include "gui/observable_controls.h"
#include "settings/form_rules.h"
#include "skin/language_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace quillet {
namespace {

// Widths in pixels; the value area and the drop-down share 206, so every row's control column
// lines up.
constexpr int kLabelWidth = 200;
constexpr int kValueAreaWidth = 206;
// With the 6-pixel spacing this leaves the text field 206 − 130 − 6 = 70 pixels when a range hint
// is shown.
constexpr int kRangeHintWidth = 130;
constexpr int kDropDownWidth = 206;
constexpr int kMarkSize = 6;
constexpr int kResetSize = 20;
// Keys into the language table; the range text carries "%ls", which SetTexts replaces with the
// item's range.
constexpr char kRangeTextId[] = "res_range";
constexpr char kResetTextId[] = "res_setting_reset_default";
constexpr char kChangedTextId[] = "res_setting_changed";

// Sets a property the skin's style sheet matches on, and lets the sheet look at it again.
void SetStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
  // A null widget is allowed, since only text rows have a value field; an unchanged value skips
  // the costly re-polish.
  if (!widget || widget->property(name) == value) return;
  widget->setProperty(name, value);
  // Unpolish and polish make the style sheet match the new property value again.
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
      background_colour_(QColor::fromRgba(kEnabledBackground)) {
  setObjectName(QStringLiteral("setting_row_") + item->key);
  setProperty("skinStyle", QStringLiteral("setting_row"));
  setProperty("settingKey", item->key);
  setFixedSize(kWidth, kHeight);
  // The controls must exist before ShowValue, which reads them; the row starts on the item's
  // default_value, while reset uses catalogue_default_.
  BuildControls();
  ShowValue(item->default_value);
}

void SettingsRow::BuildControls() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 0, 14, 0);
  layout->setSpacing(6);

  changed_mark_ = new QLabel(this);
  changed_mark_->setObjectName(QStringLiteral("changed_mark"));
  changed_mark_->setProperty("skinStyle", QStringLiteral("changed_mark"));
  changed_mark_->setFixedSize(kMarkSize, kMarkSize);
  // Keeps its place while hidden, so labels stay in line.
  QSizePolicy keep = changed_mark_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  changed_mark_->setSizePolicy(keep);
  changed_mark_->hide();
  layout->addWidget(changed_mark_);

  name_label_ = new QLabel(item_->name, this);
  name_label_->setObjectName(QStringLiteral("name_label"));
  name_label_->setProperty("skinStyle", QStringLiteral("setting_name"));
  name_label_->setTextFormat(Qt::PlainText);
  name_label_->setWordWrap(true);
  name_label_->setFixedWidth(kLabelWidth);
  layout->addWidget(name_label_);
  layout->addStretch(1);

  // Only the control for the item's type is created; the other two members are never set by this
  // method.
  switch (item_->type) {
    case kEditText: {
      auto* area = new QWidget(this);
      area->setFixedSize(kValueAreaWidth, kHeight);
      auto* area_layout = new QHBoxLayout(area);
      area_layout->setContentsMargins(0, 0, 0, 0);
      area_layout->setSpacing(6);
      value_field_ = new QLineEdit(area);
      value_field_->setObjectName(QStringLiteral("value_field"));
      value_field_->setProperty("skinStyle", QStringLiteral("setting_field"));
      // 18 plus 8, a 26-pixel field.
      value_field_->setFixedHeight(18 + 8);
      area_layout->addWidget(value_field_, 1);
      // With no allowed range the hint label is never made, and SetTexts skips it.
      if (!item_->allowed_range.isEmpty()) {
        range_hint_ = new QLabel(area);
        range_hint_->setObjectName(QStringLiteral("range_hint"));
        range_hint_->setProperty("skinStyle", QStringLiteral("range_hint"));
        range_hint_->setTextFormat(Qt::PlainText);
        range_hint_->setFixedWidth(kRangeHintWidth);
        area_layout->addWidget(range_hint_);
      }
      // Validity is updated before ValueChanged, so the mark and callbacks see the new state of
      // the text.
      Subscribe(value_field_, QStringLiteral("textchanged"), [this] {
        ValidateRange();
        ValueChanged();
      });
      layout->addWidget(area);
      break;
    }
    case kEditSwitch:
      switch_ = new QCheckBox(this);
      switch_->setObjectName(QStringLiteral("switch"));
      switch_->setProperty("skinStyle", QStringLiteral("switch_option"));
      switch_->setCursor(Qt::PointingHandCursor);
      // The form subscribes "selectchanged" on controlling switches; the row's own bookkeeping
      // uses the signal so that the two never replace each other.
      connect(switch_, &QCheckBox::toggled, this, [this] {
        // A toggle by the owner always gives a valid value; while ShowValue runs it sets validity
        // itself.
        if (!showing_value_) SetValid(true);
        ValueChanged();
      });
      layout->addWidget(switch_);
      break;
    case kEditDropDown:
      drop_down_ = new QComboBox(this);
      drop_down_->setObjectName(QStringLiteral("drop_down"));
      drop_down_->setProperty("skinStyle", QStringLiteral("dropdown_style"));
      drop_down_->setFixedWidth(kDropDownWidth);
      // Each choice keeps its display name as text and its option value as item data, which
      // GetKeyValue reads back.
      for (const EditDropItem& choice : item_->drop_values)
        drop_down_->addItem(choice.name, choice.value);
      connect(drop_down_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no choice is selected, which does not make the row valid.
        if (!showing_value_ && index >= 0) SetValid(true);
        ValueChanged();
      });
      layout->addWidget(drop_down_);
      break;
    default:
      break;
  }

  reset_button_ = new QToolButton(this);
  reset_button_->setObjectName(QStringLiteral("reset_button"));
  reset_button_->setProperty("skinStyle", QStringLiteral("row_reset"));
  reset_button_->setFixedSize(kResetSize, kResetSize);
  reset_button_->setText(QStringLiteral("\u21BA"));
  reset_button_->setCursor(Qt::PointingHandCursor);
  connect(reset_button_, &QToolButton::clicked, this, [this] { ResetToDefault(); });
  layout->addWidget(reset_button_);
  // Fills the tooltips once with no help text, so every control has its texts before anything is
  // shown.
  SetTexts(QString());
}

void SettingsRow::SetTexts(const QString& help_text) {
  if (range_hint_) {
    const QString hint = LanguageText(QString::fromLatin1(kRangeTextId))
                             .replace(QLatin1String("%ls"), item_->allowed_range);
    // The hint is cut to the 130-pixel width with an ellipsis; the tooltip keeps it whole.
    range_hint_->setText(
        range_hint_->fontMetrics().elidedText(hint, Qt::ElideRight, kRangeHintWidth));
    range_hint_->setToolTip(hint);
  }
  const QString tip =
      help_text.isEmpty() ? item_->key : item_->key + QStringLiteral(": ") + help_text;
  setToolTip(tip);
  name_label_->setToolTip(tip);
  reset_button_->setToolTip(LanguageText(QString::fromLatin1(kResetTextId)));
  changed_mark_->setToolTip(LanguageText(QString::fromLatin1(kChangedTextId)));
}

// Returns the one control that was built, or null for a type with none.
QWidget* SettingsRow::value_control() const {
  if (value_field_) return value_field_;
  if (switch_) return switch_;
  return drop_down_;
}

std::optional<WorldOption> SettingsRow::GetKeyValue() const {
  switch (item_->type) {
    case kEditText:
      return WorldOption{item_->key, TextRowValue(*item_, value_field_->text())};
    case kEditSwitch:
      return WorldOption{item_->key, SwitchRowValue(switch_->isChecked())};
    case kEditDropDown:
      // A drop-down with no choice gives no pair, so IsChanged compares an absent value with the
      // baseline.
      if (drop_down_->currentIndex() < 0) return std::nullopt;
      return WorldOption{item_->key, drop_down_->currentData().toString()};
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
      const QString text = RowDisplayText(*item_, option_value);
      if (value_field_->text() == text)
        ValidateRange();  // the same text: no change notice, but a fresh check
      else
        value_field_->setText(text);
      // Puts the cursor at the start, so a long value shows its beginning.
      value_field_->setCursorPosition(0);
      break;
    }
    case kEditSwitch: {
      const bool on = IsSwitchOnValue(option_value);
      switch_->setChecked(on);
      // A switch shows only "True" or "False" (in any case).
      SetValid(on || option_value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
      break;
    }
    case kEditDropDown: {
      // A value matching no choice gives -1, which clears the selection and marks the row invalid.
      const int index = DropDownChoiceIndex(*item_, option_value);
      drop_down_->setCurrentIndex(index);
      SetValid(index >= 0);
      break;
    }
    default:
      break;
  }
  // The flag is cleared before ValueChanged, so exactly one notice goes out per ShowValue.
  showing_value_ = false;
  ValueChanged();
}

// Resets to the catalogue default, which can differ from the item's default_value used at
// construction.
void SettingsRow::ResetToDefault() { ShowValue(catalogue_default_); }

void SettingsRow::ValidateRange() {
  // Switch and drop-down rows have no range to check.
  if (!value_field_) return;
  SetValid(IsRowTextValid(*item_, value_field_->text()));
}

void SettingsRow::SetValid(bool valid) {
  // paintEvent draws the border in this colour.
  border_colour_ = QColor::fromRgba(valid ? kValidBorder : kInvalidColour);
  SetStyleProperty(value_field_, "invalid", !valid);
  if (value_field_) {
    const RowTextProblem problem = CheckRowText(*item_, value_field_->text());
    // Only an invalid field gets a tooltip, which describes the problem CheckRowText found.
    value_field_->setToolTip(valid ? QString()
                                   : RowTextProblemText(*item_, value_field_->text(), problem));
  }
  update();
  // Also fires while ShowValue runs, so the owner learns the validity of stored values as well.
  if (change_callback_) change_callback_(valid);
}

void SettingsRow::SetRowEnabled(bool enabled) {
  row_enabled_ = enabled;
  // Disables only the value control; the reset button stays usable.
  if (QWidget* control = value_control()) control->setEnabled(enabled);
  SetStyleProperty(name_label_, "rowEnabled", enabled);
  background_colour_ = QColor::fromRgba(enabled ? kEnabledBackground : kDisabledBackground);
  update();
}

void SettingsRow::SetBaseline(const std::optional<QString>& baseline) {
  baseline_ = baseline;
  UpdateChangedMark();
}

bool SettingsRow::IsChanged() const {
  const std::optional<WorldOption> pair = GetKeyValue();
  // A missing value equals a missing baseline, so such a row counts as unchanged.
  const std::optional<QString> now = pair ? std::optional<QString>(pair->value) : std::nullopt;
  return now != baseline_;
}

void SettingsRow::UpdateChangedMark() { changed_mark_->setVisible(IsChanged()); }

void SettingsRow::ValueChanged() {
  // Values written by ShowValue are reported by its own call, once, after the flag is cleared.
  if (showing_value_) return;
  UpdateChangedMark();
  if (value_callback_) value_callback_();
}

bool SettingsRow::Matches(const QString& filter) const {
  // An empty filter matches every row; otherwise the name or key must contain it, ignoring case.
  return filter.isEmpty() || item_->name.contains(filter, Qt::CaseInsensitive) ||
         item_->key.contains(filter, Qt::CaseInsensitive);
}

void SettingsRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Inset by half a pixel so the one-pixel pen falls on whole pixels inside the row.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillRect(rect(), background_colour_);
  painter.setPen(QPen(border_colour_, 1));
  painter.drawRect(area);
}

}  // namespace quillet
