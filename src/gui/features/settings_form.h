// The settings form on the Custom page: one row per catalogue item inside "edit_item_host", built
// on the first switch to Custom with the value from the window's option list over the catalogue
// default; the range check on every edit, the dependencies between rows, the save button following
// the form's validity and the mode selector's rules; the search field, each setting's help text,
// "back to default" and the "changed" mark, the headings of grouped rows, and the import (with its
// report) and export of a PalWorldSettings.ini. Below the rows, the help text of the row under the
// mouse or holding the focus, and while a row is refused, a line naming the refused settings (a
// click on it scrolls to the first). Tab goes through the page from top to bottom. The rules (what
// a row shows, accepts and writes) are the settings layer's. UI thread.
#pragma once

#include "settings/catalogue_models.h"
#include "settings/settings_import.h"
#include "settings/world_option_list.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace quillet {

class WindowViews;
class SettingsRow;

class SettingsForm : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCustomPage = 3;

  struct Options {
    // Asks for the PalWorldSettings.ini to import, or for the path to export to; an empty path
    // cancels. The system's file dialogs when empty.
    std::function<QString(QWidget* parent)> choose_import_file;
    std::function<QString(QWidget* parent)> choose_export_file;
  };

  // `layout` holds the Custom page's controls; `catalogue_items` and `world_options` are the
  // frame's and outlive the form.
  SettingsForm(WindowViews& views, QWidget* layout, QList<EditItemModel>* catalogue_items,
               WorldOptionList* world_options, Options options);
  ~SettingsForm() override;

  // Builds (or builds again) one row per catalogue item.
  void InitEditItemsUI();
  // Enables or disables the rows that depend on `key` by its row's current value.
  void ApplyDependency(const QString& key);
  // The mode selector chose `page`: the save button's state, and the form on the first Custom.
  void OnModeSelected(int page);

  // The mode whose page "config_tab" shows (a SettingsMode; kCustomPage for Custom).
  int current_page() const;
  bool built() const { return built_; }
  // Whether every row is valid, as last computed; none before the first check.
  std::optional<bool> all_rows_valid() const { return all_rows_valid_; }
  // The first row whose value is refused, or null.
  SettingsRow* FirstInvalidRow() const;
  // The catalogue as shipped (the rows write current values into the window's items).
  QList<EditItemModel> ShippedCatalogue() const;
  // Scrolls the list to `row` and gives its value control the focus.
  void ScrollToRow(SettingsRow* row);

  // Writes the pairs an import kept for keys the catalogue lacks, then every row in row order,
  // into `list` (disabled rows included). An "only_when_set" row is written only when `list`
  // already holds its key, an import gave it, or it differs from the shipped default.
  void WriteRowsInto(WorldOptionList* list) const;
  // The window's option list as a Custom save would leave it.
  WorldOptionList ListForSave() const;
  // The local file now holds the form's values: "changed" marks start over from them.
  void MarkSaved();

  // Shows only the rows whose label or key holds `filter`.
  void SetFilter(const QString& filter);
  // Import and export through the file dialogs (or the injected choosers), with a toast.
  void ImportSettings();
  void ExportSettings();
  // The same without the dialogs; the texts to show as the result.
  bool ImportFrom(const QString& path, QString* message);
  // The import's report in the language's texts: the settings read, the lines joined, the pieces
  // not read (line and reason), the values shown red.
  static QString ImportReportText(const SettingsFileRead& read, const ImportReview& review);
  bool ExportTo(const QString& path, QString* message);
  // The heading shown above the rows of `group` (a text id), or null.
  QLabel* GroupHeading(const QString& group) const { return group_headings_.value(group); }
  // The language's texts again: range hints and each setting's help text.
  void Retranslate(const QString& language);

  const QList<EditItemModel>& catalogue_items() const { return *catalogue_items_; }
  SettingsRow* Row(const QString& key) const { return rows_by_key_.value(key); }
  const QList<SettingsRow*>& rows() const { return rows_; }

 private:
  void BindPageControls();
  void UpdateFormValidity();
  void ApplySaveButton();
  void UpdateInvalidLine();
  void ShowHelpOf(const SettingsRow* row);
  void SetTabOrder();

  WindowViews& views_;
  QWidget* layout_;
  QList<EditItemModel>* catalogue_items_;
  WorldOptionList* world_options_;
  Options options_;
  // The shipped defaults, taken before the rows write current values into the items.
  QList<QString> catalogue_defaults_;
  QScrollArea* host_ = nullptr;
  QStackedWidget* config_tab_ = nullptr;
  QAbstractButton* save_button_ = nullptr;
  QLineEdit* search_edit_ = nullptr;
  QLabel* help_line_ = nullptr;
  QAbstractButton* invalid_line_ = nullptr;
  QPointer<QWidget> content_;
  QLabel* no_match_label_ = nullptr;
  QList<SettingsRow*> rows_;
  QMap<QString, SettingsRow*> rows_by_key_;
  QMap<QString, QList<SettingsRow*>> dependents_by_key_;
  std::optional<bool> all_rows_valid_;
  // Pairs of an imported file whose keys the catalogue lacks; written before the rows.
  WorldOptionList imported_extras_;
  // The keys an import since the last save gave (written even when at their defaults).
  QSet<QString> imported_keys_;
  QMap<QString, QLabel*> group_headings_;
  QMap<QLabel*, QList<SettingsRow*>> rows_by_heading_;
  bool built_ = false;
  bool building_ = false;
};

}  // namespace quillet
