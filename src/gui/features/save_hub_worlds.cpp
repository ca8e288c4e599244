// The world list page and the choice before an upload.
#include "gui/features/save_hub_worlds.h"

#include "actions/save_folder_review.h"
#include "gui/features/window_views.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "service/user_message.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillet {
namespace {

constexpr char kEntryDetails[] = "res_world_entry_details";
constexpr char kNoLevelTime[] = "res_world_no_level_time";
constexpr char kWorldOptionOffer[] = "res_world_option_offer";
constexpr char kWithoutBackups[] = "res_without_backups";
constexpr char kUploadAsIs[] = "res_upload_as_is";
constexpr char kUploadGo[] = "res_upload_go";
constexpr int kEntryHeight = 52;

QString Id(const char* id) { return QString::fromLatin1(id); }

// Bytes to mebibytes with one decimal, as the save hub shows sizes.
QString Megabytes(qint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

void ShowOnTop(QWidget* page) {
  page->show();
  page->raise();
}

}  // namespace

WorldListPage::WorldListPage(QWidget* layout) : layout_(layout) {
  // Either control may be missing from the layout; Show then does nothing.
  host_ = LayoutControl(layout_, QStringLiteral("world_list_host"));
  items_ = LayoutControl<QScrollArea>(layout_, QStringLiteral("world_list_items"));
}

void WorldListPage::Show(const QList<FoundWorld>& worlds,
                         std::function<void(const QString&)> chosen,
                         std::function<void()> choose_folder) {
  // Without both controls nothing is shown and neither callback is ever run.
  if (!host_ || !items_) return;
  // A new list is built on every showing; the previous one is deleted where it is replaced below.
  auto* list = new QWidget;
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (const FoundWorld& world : worlds) {
    auto* entry = new QPushButton(list);
    entry->setObjectName(QStringLiteral("world_entry"));
    entry->setProperty("skinStyle", QStringLiteral("secondary"));
    entry->setFixedHeight(kEntryHeight);
    // Two lines that fit the list's width: the id, then the kind, player files, size and time.
    entry->setStyleSheet(QStringLiteral("font-size: 12px; text-align: left; padding-left: 12px;"));
    entry->setCursor(Qt::PointingHandCursor);
    // A world without a valid level time shows the language text in its place, otherwise the local
    // time.
    const QString time =
        world.level_time.isValid()
            ? world.level_time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
            : LanguageText(Id(kNoLevelTime));
    // The placeholders are filled in this order: kind, player files, size in megabytes, time.
    const QString details =
        FillStringPlaceholders(LanguageText(Id(kEntryDetails)),
                               {WorldKindText(world.kind), QString::number(world.player_files),
                                Megabytes(world.bytes), time});
    // A button's text is never markup: the folder's name is shown as it is.
    SetLiteralText(entry, world.world_id + u'\n' + details);
    entry->setToolTip(world.folder);
    // The folder is copied so that the click handler keeps its own value after the loop.
    const QString folder = world.folder;
    // Hiding comes first; chosen may be empty and is then not called.
    Subscribe(entry, QStringLiteral("click"), [this, chosen, folder] {
      host_->hide();
      if (chosen) chosen(folder);
    });
    layout->addWidget(entry);
  }
  layout->addStretch(1);
  // takeWidget hands back the previous list, which is deleted before the new one takes its place.
  delete items_->takeWidget();
  items_->setWidget(list);

  for (const char* name : {"cancel_world_list_button", "cancel_world_list_button2"})
    Subscribe(LayoutControl(layout_, QString::fromLatin1(name)), QStringLiteral("click"),
              [this] { host_->hide(); });
  Subscribe(LayoutControl(layout_, QStringLiteral("world_list_choose_button")),
            QStringLiteral("click"), [this, choose_folder] {
              host_->hide();
              if (choose_folder) choose_folder();
            });
  ShowOnTop(host_);
}

UploadChoicePage::UploadChoicePage(QWidget* layout) : layout_(layout) {
  host_ = LayoutControl(layout_, QStringLiteral("upload_choice_host"));
  text_ = LayoutControl<QLabel>(layout_, QStringLiteral("upload_choice_text"));
  without_backups_ =
      LayoutControl<QAbstractButton>(layout_, QStringLiteral("without_backups_check"));
  without_world_option_ =
      LayoutControl<QAbstractButton>(layout_, QStringLiteral("upload_without_world_option_button"));
  as_is_ = LayoutControl<QAbstractButton>(layout_, QStringLiteral("upload_as_is_button"));
}

void UploadChoicePage::Show(const SaveFolderReview& review,
                            std::function<void(const PackFilter&)> upload) {
  // All five controls are needed; if one is missing the page is not shown and upload is never
  // called.
  if (!host_ || !text_ || !without_backups_ || !without_world_option_ || !as_is_) return;
  const bool world_option = review.offers_without_world_option();
  const bool backups = review.offers_without_backups();
  QStringList lines;
  if (world_option) lines << LanguageText(Id(kWorldOptionOffer));
  for (const QString& warning : review.warnings()) {
    // The offer above says it better than the check's line about the same file.
    if (world_option && warning.startsWith(QLatin1String("WorldOption.sav"))) continue;
    lines << QStringLiteral("\u2022 ") + warning;
  }
  text_->setTextFormat(Qt::PlainText);
  SetLiteralText(text_, lines.join(u'\n'));

  // Reset on every showing so an earlier choice does not carry over.
  without_backups_->setChecked(false);  // by default everything goes up as it is
  without_backups_->setVisible(backups);
  SetLiteralText(without_backups_,
                 FillStringPlaceholders(LanguageText(Id(kWithoutBackups)),
                                        {Megabytes(review.check().backup_bytes)}));
  without_world_option_->setVisible(world_option);
  // The as-is button's label depends on whether the world option is offered.
  SetTextId(as_is_, Id(world_option ? kUploadAsIs : kUploadGo));

  // The filter is built at click time; without_backups counts only when the check is visible and
  // checked, so a hidden check never drops the backups.
  const auto go = [this, upload](bool without_world_option) {
    PackFilter filter;
    filter.without_world_option = without_world_option;
    filter.without_backups = without_backups_->isVisible() && without_backups_->isChecked();
    host_->hide();
    if (upload) upload(filter);
  };
  // Both buttons share go: the world-option button leaves that file out, the as-is button keeps
  // it.
  Subscribe(without_world_option_, QStringLiteral("click"), [go] { go(true); });
  Subscribe(as_is_, QStringLiteral("click"), [go] { go(false); });
  Subscribe(LayoutControl(layout_, QStringLiteral("cancel_upload_choice_button")),
            QStringLiteral("click"), [this] { host_->hide(); });
  ShowOnTop(host_);
}

}  // namespace quillet
