// One row of the settings form: the label of a catalogue item and its control (a text field, a
// switch, a drop-down or a set of check boxes, by the item's type), with the range hint, the
// invalid look of a refused value, the greyed look of a row its controlling setting disables, the
// "changed" mark and the "back to default" button (reached with Tab like the value control).
// Numbers show without trailing zeros and passwords masked (with a show toggle); a value the
// owner leaves alone is written exactly as it was read. What a value shows and writes, and whether
// a typed text is accepted, are the settings layer's rules; the row only shows them. The row paints
// its background, border, label and mark itself, so that a hundred rows stay quick to build. UI
// thread.
#pragma once

#include "settings/catalogue_models.h"
#include "settings/world_option_list.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace quillet {

class SwitchButton;

class SettingsRow : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kWidth = 492;
  static constexpr int kHeight = 44;
  // The row's look, as ARGB.
  static constexpr QRgb kValidBorder = 0x24FFFFFF;  // white at 14 %
  static constexpr QRgb kInvalidColour = 0xFFFF5B5B;
  static constexpr QRgb kEnabledBackground = 0x0FFFFFFF;   // white at 6 %
  static constexpr QRgb kDisabledBackground = 0x08FFFFFF;  // white at 3 %
  static constexpr QRgb kEnabledLabel = 0xFFFFFFFF;
  static constexpr QRgb kDisabledLabel = 0xFF6B6459;
  static constexpr QRgb kChangedMarkColour = 0xFF34D178;

  // `item` is the form's copy of the catalogue item, whose "default_value" holds the row's
  // current value; it outlives the row. `catalogue_default` is the shipped default.
  SettingsRow(const EditItemModel* item, const QString& catalogue_default, QWidget* parent);

  const EditItemModel& item() const { return *item_; }
  const QString& key() const { return item_->key; }

  // The pair this row writes into the option list; none for a drop-down without a selection (or
  // an item of an unknown kind), which leaves the list's value as it was.
  std::optional<WorldOption> GetKeyValue() const;
  // The value a controlling row gives its dependents: the written value, or empty.
  QString ControllingValue() const;

  // Shows an option-list value (from the local file, an imported file or the default). A value a
  // switch or drop-down cannot show marks the row invalid until the owner chooses; a text is
  // checked as if typed.
  void ShowValue(const QString& option_value);
  // Back to the catalogue's default (the row's reset button).
  void ResetToDefault();

  // Checks the text field as typed (rows without a text field stay valid).
  void ValidateRange();
  void SetValid(bool valid);
  bool IsValid() const { return border_colour_ != QColor::fromRgba(kInvalidColour); }
  void SetRowEnabled(bool enabled);
  bool IsRowEnabled() const { return row_enabled_; }

  // Called with the row's validity after every check.
  void SetChangeCallback(std::function<void(bool)> callback) { change_callback_ = callback; }

  // The "changed" mark: the written value differs from `baseline` (what the local file held).
  void SetBaseline(const std::optional<QString>& baseline);
  bool IsChanged() const;
  bool changed_mark_shown() const { return changed_mark_shown_; }
  // Whether the written value differs from what the row writes for the shipped default.
  bool DiffersFromCatalogueDefault() const;

  // Why the row is refused, for the line near Save: its label, with the range when it has one
  // ("Exp Rate: 0.1 – 20").
  QString ProblemSummary() const;
  // The setting's help text, as last set.
  const QString& help_text() const { return help_text_; }

  // Whether the label or the key holds `filter` (any case); an empty filter matches every row.
  bool Matches(const QString& filter) const;
  // The language's texts again (range hint, tool tips); `help_text` is the setting's help.
  void SetTexts(const QString& help_text);

  QString name_text() const { return item_->name; }
  QColor label_colour() const { return label_colour_; }
  QColor border_colour() const { return border_colour_; }
  QColor background_colour() const { return background_colour_; }
  QLineEdit* value_field() const { return value_field_; }
  SwitchButton* switch_control() const { return switch_; }
  QComboBox* drop_down() const { return drop_down_; }
  // The check boxes of a check-set row, in choice order (each named "check_<value>").
  const QList<QCheckBox*>& check_boxes() const { return check_boxes_; }
  QLabel* range_hint() const { return range_hint_; }
  // The row's value control, whatever its kind.
  QWidget* value_control() const;
  // The "back to default" button, and the password rows' show toggle (null elsewhere).
  QToolButton* reset_button() const { return reset_button_; }
  QToolButton* show_password_toggle() const { return show_password_; }
  // The controls Tab reaches in this row, left to right.
  QList<QWidget*> TabStops() const;
  // Where the reset button sits.
  QRect ResetRect() const;

 signals:
  // The mouse entered the row (the form shows the row's help text).
  void Hovered(SettingsRow* row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  void BuildControls();
  void BuildTextField(QLayout* layout);
  void BuildPasswordToggle(QLayout* layout);
  void BuildSwitch(QLayout* layout);
  void BuildDropDown(QLayout* layout);
  void BuildCheckSet(QLayout* layout);
  QStringList CheckedValues() const;
  void ValueChanged();
  void UpdateChangedMark();
  QRect ChangedMarkRect() const;
  QRect LabelRect() const;
  void ShowDropDownValue(const QString& option_value);
  void FitRangeHint();

  const EditItemModel* item_;
  QString catalogue_default_;
  std::optional<QString> baseline_;
  QLineEdit* value_field_ = nullptr;
  QLabel* range_hint_ = nullptr;
  QToolButton* show_password_ = nullptr;
  QToolButton* reset_button_ = nullptr;
  // The text field's text as last shown, and what the row writes while the owner leaves it so.
  QString untouched_text_;
  QString untouched_value_;
  QString help_text_;
  SwitchButton* switch_ = nullptr;
  QComboBox* drop_down_ = nullptr;
  QWidget* check_set_ = nullptr;
  QList<QCheckBox*> check_boxes_;
  // The check set's value as last shown: written unchanged while the same boxes stay checked.
  QString shown_check_value_;
  QColor border_colour_;
  QColor background_colour_;
  QColor label_colour_;
  QString tool_tip_;
  QString reset_text_;
  QString changed_text_;
  bool row_enabled_ = true;
  bool showing_value_ = false;
  bool changed_mark_shown_ = false;
  std::function<void(bool)> change_callback_;
};

}  // namespace quillet
