/*
 * Builds and runs the custom settings form: one SettingsRow per catalogue item in a scroll area
 * under group headings, with search filtering, help text, dependency enabling, validity that gates
 * Save, a clickable line of refused settings, and ini import and export. InitEditItemsUI builds
 * the rows lazily, on the first selection of a page at or past kCustomPage or on the first import;
 * until then the lookup tables are empty. Rows edit the catalogue items in place, while
 * catalogue_defaults_ keeps their values from construction as defaults. ListForSave merges
 * imported extras and accepted row values into a copy of the world options, and MarkSaved makes
 * the current values the new baseline.
 */
#include "gui/features/settings_form.h"

#include "gui/features/settings_row.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/file_dialogs.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/switch_button.h"
#include "gui/toolkit/text_ids.h"
#include "service/user_message.h"
#include "settings/config_text.h"
#include "settings/form_rules.h"
#include "settings/setting_help.h"
#include "settings/settings_file_exchange.h"
#include "settings/settings_import.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {
namespace {

constexpr int kRowSpacing = 8;
constexpr char kFileFilter[] = "PalWorldSettings (*.ini);;All files (*)";
constexpr char kExportFileName[] = "PalWorldSettings.ini";

// Keeps Esc in the search field for clearing it.
class EscapeClears : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Esc in a field with text clears it and is consumed; in an empty field, or for other keys, the
  // event passes on unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->text().isEmpty()) {
        edit->clear();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

QString Text(const char* id) { return LanguageText(QString::fromLatin1(id)); }

// The value of the "group" property that marks the mode selector's buttons.
constexpr char kModeGroup[] = "server_group";

}  // namespace

SettingsForm::SettingsForm(WindowViews& views, QWidget* layout,
                           QList<EditItemModel>* catalogue_items, WorldOptionList* world_options,
                           Options options)
    : QObject(layout),
      views_(views),
      layout_(layout),
      catalogue_items_(catalogue_items),
      world_options_(world_options),
      options_(std::move(options)) {
  // Snapshot taken before AddRows overwrites item.value with the world's held values, so the
  // defaults stay the catalogue's own.
  for (const EditItemModel& item : *catalogue_items_) catalogue_defaults_.append(item.value);
  host_ = LayoutControl<QScrollArea>(layout_, QStringLiteral("edit_item_host"));
  config_tab_ = LayoutControl<QStackedWidget>(layout_, QStringLiteral("config_tab"));
  save_button_ = LayoutControl<QAbstractButton>(layout_, QStringLiteral("save_button"));
  search_edit_ = LayoutControl<QLineEdit>(layout_, QStringLiteral("settings_search_edit"));
  help_line_ = LayoutControl<QLabel>(layout_, QStringLiteral("settings_help_line"));
  invalid_line_ = LayoutControl<QAbstractButton>(layout_, QStringLiteral("settings_invalid_line"));
  // Row names and help shown here are never read as rich text.
  if (help_line_) help_line_->setTextFormat(Qt::PlainText);
  // The rows keep their place when a search leaves too few of them to scroll.
  if (host_) host_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  BindPageControls();
}

SettingsForm::~SettingsForm() = default;

void SettingsForm::BindPageControls() {
  if (search_edit_) {
    Subscribe(search_edit_, QStringLiteral("textchanged"),
              [this] { SetFilter(search_edit_->text()); });
    // The filter is parented to the field, so it is deleted along with it.
    search_edit_->installEventFilter(new EscapeClears(search_edit_));
    search_edit_->setClearButtonEnabled(true);
  }
  Subscribe(LayoutControl(layout_, QStringLiteral("settings_import_button")),
            QStringLiteral("click"), [this] { ImportSettings(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("settings_export_button")),
            QStringLiteral("click"), [this] { ExportSettings(); });
  Subscribe(invalid_line_, QStringLiteral("click"), [this] { ScrollToRow(FirstInvalidRow()); });
  // The mode selector: each option's "userData" is the number of its page.
  for (QAbstractButton* option : layout_->findChildren<QAbstractButton*>()) {
    if (option->property("group").toString() != QLatin1String(kModeGroup)) continue;
    Subscribe(option, QStringLiteral("selectchanged"), [this, option] {
      bool ok = false;
      // A non-numeric userData or a page outside the stack's range is ignored, so a stray option
      // cannot select a missing page.
      const int page = option->property("userData").toString().toInt(&ok, 10);
      if (!ok || !config_tab_ || page < 0 || page >= config_tab_->count()) return;
      config_tab_->setCurrentIndex(page);
      OnModeSelected(page);
    });
  }
  // The help text follows the keyboard too: the row that holds the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Walks up from the focused widget, such as a spin box inside a row, to the first enclosing
    // SettingsRow; only a row registered under its key in the current build updates the help.
    for (QWidget* widget = now; widget; widget = widget->parentWidget()) {
      if (auto* row = qobject_cast<SettingsRow*>(widget)) {
        if (rows_by_key_.value(row->key()) == row) ShowHelpOf(row);
        return;
      }
    }
  });
}

void SettingsForm::ShowHelpOf(const SettingsRow* row) {
  if (!help_line_ || !row) return;
  const QString help = row->help_text();
  // The name alone when the row has no help, otherwise "name: help".
  help_line_->setText(help.isEmpty() ? row->name_text()
                                     : row->name_text() + QStringLiteral(": ") + help);
}

void SettingsForm::ScrollToRow(SettingsRow* row) {
  if (!row || !host_) return;
  // A vertical margin of kRowSpacing keeps the row from sitting flush against the viewport's edge.
  host_->ensureWidgetVisible(row, 0, kRowSpacing);
  // A row disabled by its dependency cannot take focus on its value control, so its reset button
  // gets the focus instead.
  if (QWidget* control = row->value_control(); control && control->isEnabled())
    control->setFocus(Qt::OtherFocusReason);
  else
    row->reset_button()->setFocus(Qt::OtherFocusReason);
}

QList<EditItemModel> SettingsForm::ShippedCatalogue() const {
  // Copies the items as currently edited, then puts back the construction-time values index by
  // index; the bounds check covers both lists.
  QList<EditItemModel> shipped = *catalogue_items_;
  for (qsizetype i = 0; i < shipped.size() && i < catalogue_defaults_.size(); ++i)
    shipped[i].value = catalogue_defaults_[i];
  return shipped;
}

void SettingsForm::SetTabOrder() {
  // Top to bottom: search, import, export, each row's controls left to right, the refused
  // settings' line, then Save.
  QList<QWidget*> order;
  for (const char* name :
       {"settings_search_edit", "settings_import_button", "settings_export_button"})
    if (QWidget* control = LayoutControl(layout_, QString::fromLatin1(name))) order << control;
  for (const SettingsRow* row : rows_) order << row->TabStops();
  if (invalid_line_) order << invalid_line_;
  if (save_button_) order << save_button_;
  // Chains the widgets pairwise in list order; with fewer than two widgets nothing changes.
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void SettingsForm::InitEditItemsUI() {
  if (!host_) return;
  // While set, row change callbacks that fire during creation and baselining skip
  // UpdateFormValidity; validity is computed once at the end.
  building_ = true;
  rows_.clear();
  rows_by_key_.clear();
  dependents_by_key_.clear();
  group_headings_.clear();
  rows_by_heading_.clear();
  // Deleting the old content deletes the previous rows, headings and no-match label; the tables
  // are cleared first so none keeps a pointer to them.
  delete host_->takeWidget();

  // The rows go into a content widget that is not shown yet, so that they are laid out and
  // styled once, when the scroll area takes it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("edit_item_content"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kRowSpacing);
  layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  AddRows(layout);
  AddNoMatchLabel(layout);
  BindDependencies();
  for (SettingsRow* row : rows_) {
    const std::optional<WorldOption> pair = row->GetKeyValue();
    // Each row's baseline is the value it shows right after loading, or none when the row yields
    // no pair.
    row->SetBaseline(pair ? std::optional<QString>(pair->value) : std::nullopt);
  }
  // Texts are set while the content is still unshown, before the scroll area takes it.
  Retranslate(CurrentLanguage().name());
  host_->setWidget(content);
  content_ = content;
  built_ = true;
  building_ = false;
  // Reapplies any search typed before the rows existed.
  if (search_edit_) SetFilter(search_edit_->text());
  SetTabOrder();
  UpdateFormValidity();
}

void SettingsForm::AddRows(QVBoxLayout* layout) {
  QWidget* content = layout->parentWidget();
  QLabel* heading = nullptr;
  for (qsizetype i = 0; i < catalogue_items_->size(); ++i) {
    EditItemModel& item = (*catalogue_items_)[i];
    // The world's held value replaces the catalogue value in the item itself; an empty held value
    // counts as absent and keeps the catalogue value.
    const QString held = world_options_->FindValue(item.key);
    if (!held.isEmpty()) item.value = held;
    // An ungrouped item ends the current heading. GroupHeadingFor returns an existing heading, so
    // a group interrupted by others keeps its first heading, and its later rows join that
    // heading's entry.
    if (item.group.isEmpty())
      heading = nullptr;
    else if (!heading || TextIdOf(heading) != item.group)
      heading = GroupHeadingFor(item.group, layout);
    // A missing default index gives a default-constructed string.
    auto* row = new SettingsRow(&item, catalogue_defaults_.value(i), content);
    if (heading) rows_by_heading_[heading].append(row);
    row->SetChangeCallback([this](bool) { UpdateFormValidity(); });
    connect(row, &SettingsRow::Hovered, this, &SettingsForm::ShowHelpOf);
    layout->addWidget(row, 0, Qt::AlignHCenter);
    rows_.append(row);
    rows_by_key_.insert(item.key, row);
    // Dependents are keyed by the key they depend on; a key with no row of its own is skipped in
    // BindDependencies.
    if (!item.depends_on_key.isEmpty()) dependents_by_key_[item.depends_on_key].append(row);
  }
}

QLabel* SettingsForm::GroupHeadingFor(const QString& group, QVBoxLayout* layout) {
  if (QLabel* heading = group_headings_.value(group)) return heading;
  auto* heading = new QLabel(layout->parentWidget());
  heading->setObjectName(QStringLiteral("settings_group_") + group);
  heading->setProperty("skinStyle", QStringLiteral("group_title"));
  heading->setFixedWidth(SettingsRow::kWidth);
  SetTextId(heading, group);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  group_headings_.insert(group, heading);
  return heading;
}

void SettingsForm::AddNoMatchLabel(QVBoxLayout* layout) {
  no_match_label_ = new QLabel(layout->parentWidget());
  no_match_label_->setObjectName(QStringLiteral("settings_no_match"));
  no_match_label_->setProperty("skinStyle", QStringLiteral("hint"));
  no_match_label_->setAlignment(Qt::AlignCenter);
  SetTextId(no_match_label_, QStringLiteral("res_settings_no_match"));
  no_match_label_->hide();
  layout->addWidget(no_match_label_);
}

void SettingsForm::BindDependencies() {
  for (auto it = dependents_by_key_.cbegin(); it != dependents_by_key_.cend(); ++it) {
    SettingsRow* controller = rows_by_key_.value(it.key());
    if (!controller) continue;
    const QString key = it.key();
    // A switch is preferred over a drop-down; a controller with neither gets no binding and leaves
    // its dependents as they are.
    if (QWidget* control = controller->switch_control())
      Subscribe(control, QStringLiteral("selectchanged"), [this, key] { ApplyDependency(key); });
    else if (QWidget* combo = controller->drop_down())
      Subscribe(combo, QStringLiteral("itemselect"), [this, key] { ApplyDependency(key); });
    else
      continue;
    // Applied once now, so the dependents start in the state the loaded value implies.
    ApplyDependency(key);
  }
}

void SettingsForm::ApplyDependency(const QString& key) {
  const SettingsRow* controller = rows_by_key_.value(key);
  if (!controller) return;
  const QString value = controller->ControllingValue();
  for (SettingsRow* row : dependents_by_key_.value(key))
    row->SetRowEnabled(DependencyEnables(row->item(), value));
}

void SettingsForm::OnModeSelected(int page) {
  // Pages before kCustomPage do not use the rows, so Save is enabled there regardless of row
  // validity.
  if (page < kCustomPage) {
    if (save_button_) save_button_->setEnabled(true);
    return;
  }
  if (!built_) InitEditItemsUI();
  ApplySaveButton();
}

int SettingsForm::current_page() const { return config_tab_ ? config_tab_->currentIndex() : 0; }

SettingsRow* SettingsForm::FirstInvalidRow() const {
  for (SettingsRow* row : rows_)
    if (!row->IsValid()) return row;
  return nullptr;
}

void SettingsForm::UpdateFormValidity() {
  if (building_) return;
  // all_rows_valid_ stays unset until the first update after a build; ApplySaveButton does nothing
  // while it is unset.
  all_rows_valid_ = FirstInvalidRow() == nullptr;
  ApplySaveButton();
  UpdateInvalidLine();
}

void SettingsForm::UpdateInvalidLine() {
  if (!invalid_line_) return;
  QStringList refused;
  for (const SettingsRow* row : rows_)
    if (!row->IsValid()) refused << row->ProblemSummary();
  // Each refused row's summary, joined with "; ", fills the text's placeholder.
  const QString text = FillStringPlaceholders(Text("res_settings_invalid_line"),
                                              {refused.join(QStringLiteral("; "))});
  invalid_line_->setToolTip(text);
  invalid_line_->setText(
      invalid_line_->fontMetrics().elidedText(text, Qt::ElideRight, invalid_line_->width() - 8));
  invalid_line_->setVisible(!refused.isEmpty());
}

void SettingsForm::ApplySaveButton() {
  if (!save_button_ || !all_rows_valid_) return;
  if (config_tab_ && config_tab_->currentIndex() < kCustomPage) return;
  save_button_->setEnabled(*all_rows_valid_);
}

void SettingsForm::WriteRowsInto(WorldOptionList* list) const {
  // Imported keys with no row go in first, so keys the form does not show are kept on save.
  for (const WorldOption& extra : imported_extras_.options()) list->SetValue(extra);
  for (const SettingsRow* row : rows_) {
    const std::optional<WorldOption> pair = row->GetKeyValue();
    if (!pair) continue;
    // A value counts as set by the owner when it was imported or differs from the catalogue
    // default; WritesSetting then decides from that and the list whether to write it, and a
    // skipped row leaves the list's existing value.
    const bool set_by_owner =
        imported_keys_.contains(pair->key) || row->DiffersFromCatalogueDefault();
    if (!WritesSetting(row->item(), *list, set_by_owner)) continue;
    list->SetValue(*pair);
  }
}

WorldOptionList SettingsForm::ListForSave() const {
  // Works on a copy, so world_options_ stays unchanged until the caller stores the result.
  WorldOptionList list = *world_options_;
  WriteRowsInto(&list);
  return list;
}

void SettingsForm::MarkSaved() {
  // After a save, imported values no longer count as set by the owner, and each row's current
  // value becomes its baseline.
  imported_extras_.Clear();
  imported_keys_.clear();
  for (SettingsRow* row : rows_) {
    const std::optional<WorldOption> pair = row->GetKeyValue();
    row->SetBaseline(pair ? std::optional<QString>(pair->value) : std::nullopt);
  }
}

void SettingsForm::SetFilter(const QString& filter) {
  if (!content_) return;
  const QString needle = filter.trimmed();
  bool any = false;
  // Paints are held off while visibility is toggled row by row, so the content repaints once.
  content_->setUpdatesEnabled(false);
  for (SettingsRow* row : rows_) {
    const bool match = row->Matches(needle);
    any = any || match;
    row->setVisible(match);
  }
  for (auto it = rows_by_heading_.cbegin(); it != rows_by_heading_.cend(); ++it)
    it.key()->setVisible(std::any_of(it.value().cbegin(), it.value().cend(),
                                     [](const SettingsRow* row) { return !row->isHidden(); }));
  // The no-match hint appears only when rows exist and none matched.
  no_match_label_->setVisible(!any && !rows_.isEmpty());
  content_->setUpdatesEnabled(true);
  // The results open at the top.
  if (host_) {
    // Activating the layout first makes the scroll range reflect the new visibility before it
    // scrolls to the top.
    if (QLayout* layout = content_->layout()) layout->activate();
    host_->verticalScrollBar()->setValue(0);
  }
}

void SettingsForm::ImportSettings() {
  // A chooser in options_ replaces the file dialog when set; an empty path means the choice was
  // cancelled.
  const QString path =
      options_.choose_import_file
          ? options_.choose_import_file(views_.DialogParent())
          : ChooseFileToOpen(views_.DialogParent(), Text("res_import_settings_title"),
                             QDir::homePath(), QString::fromLatin1(kFileFilter));
  if (path.isEmpty()) return;
  QString message;
  ImportFrom(path, &message);
  // The message is shown whether the import succeeded or failed.
  views_.ShowToast(UserMessage::FromServer(message));
}

void SettingsForm::ExportSettings() {
  const QString path =
      options_.choose_export_file
          ? options_.choose_export_file(views_.DialogParent())
          : ChooseFileToSave(views_.DialogParent(), Text("res_export_settings_title"),
                             QDir::home().filePath(QString::fromLatin1(kExportFileName)),
                             QString::fromLatin1(kFileFilter));
  if (path.isEmpty()) return;
  QString message;
  ExportTo(path, &message);
  views_.ShowToast(UserMessage::FromServer(message));
}

bool SettingsForm::ImportFrom(const QString& path, QString* message) {
  const SettingsFileRead read = ReadSettingsFile(path);
  // A failed read leaves the form unchanged.
  if (!read.ok) {
    *message = FillStringPlaceholders(Text("res_import_settings_failed"), {read.error});
    return false;
  }
  // The rows must exist before imported values can be shown in them.
  if (!built_) InitEditItemsUI();
  // Extras from an earlier import are dropped, but imported_keys_ keeps accumulating until
  // MarkSaved.
  imported_extras_.Clear();
  // The read list holds each key once (later repeats are reported as not read).
  for (const WorldOption& pair : read.list.options()) {
    imported_keys_.insert(pair.key);
    if (SettingsRow* row = rows_by_key_.value(pair.key))
      row->ShowValue(pair.value);
    else
      imported_extras_.SetValue(pair);
  }
  UpdateFormValidity();
  *message = ImportReportText(read, ReviewImport(*catalogue_items_, read.list));
  return true;
}

QString SettingsForm::ImportReportText(const SettingsFileRead& read, const ImportReview& review) {
  // With 12 pairs read and two unread lines, the result is the OK text for 12, then the unread
  // text for 2 listing "line (reason); line (reason)", with the parts joined by spaces.
  QStringList parts = {FormatPercentText(Text("res_import_settings_ok"),
                                         static_cast<int>(read.list.options().size()))};
  if (read.joined())
    parts.append(
        FillStringPlaceholders(Text("res_import_settings_joined"),
                               {QStringLiteral("%1-%2").arg(read.first_line).arg(read.last_line)}));
  if (!read.unread.isEmpty()) {
    QStringList pieces;
    for (const SettingsFileRead::Unread& unread : read.unread)
      pieces.append(QStringLiteral("%1 (%2)").arg(unread.line).arg(unread.reason));
    parts.append(FillStringPlaceholders(
        FormatPercentText(Text("res_import_settings_unread"), static_cast<int>(pieces.size())),
        {pieces.join(QStringLiteral("; "))}));
  }
  if (!review.outside.isEmpty()) {
    QStringList keys;
    for (const ImportReview::Marked& marked : review.outside) keys.append(marked.key);
    parts.append(FillStringPlaceholders(
        FormatPercentText(Text("res_import_settings_outside"), static_cast<int>(keys.size())),
        {keys.join(QStringLiteral(", "))}));
  }
  return parts.join(QLatin1Char(' '));
}

bool SettingsForm::ExportTo(const QString& path, QString* message) {
  // A refused value never reaches a file either (a quote in a string would add pairs there too).
  if (const SettingsRow* refused = FirstInvalidRow()) {
    *message = FillStringPlaceholders(Text("res_export_settings_invalid"), {refused->key()});
    return false;
  }
  QString error;
  // Writes the same merged list that a save would store.
  if (!WriteSettingsFile(ListForSave(), path, &error)) {
    *message = FillStringPlaceholders(Text("res_export_settings_failed"), {error});
    return false;
  }
  *message = Text("res_export_settings_ok");
  return true;
}

void SettingsForm::Retranslate(const QString& language) {
  // Before the rows are built there is nothing to translate; help for a key missing from the table
  // is empty.
  if (rows_.isEmpty()) return;
  const QHash<QString, QString> help = LoadSettingHelp(language);
  for (SettingsRow* row : rows_) row->SetTexts(help.value(row->key()));
  UpdateInvalidLine();
}

}  // namespace quillet
