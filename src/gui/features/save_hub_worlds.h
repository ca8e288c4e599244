// Two pages of the upload flow that the save hub shows: the world list, when detection finds more
// than one world (each world's id, kind, player files, size and time, newest first; a click on a
// world chooses it, "Select folder" goes to the folder dialog), and the choice before uploading a
// world that holds WorldOption.sav or the game's backup/ folder ("Upload without WorldOption.sav"
// first, "Upload as it is" second, and leaving backup/ out with the size saved). The pages exist in
// the skin layout and are found by name; world names and paths are shown as plain text. UI thread.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "saves/save_archive.h"
#include "saves/world_list.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QWidget;

namespace quillet {

class SaveFolderReview;

class WorldListPage {
 public:
  // Finds "world_list_host" and its controls in `layout`.
  explicit WorldListPage(QWidget* layout);

  // Lists `worlds` (newest first, as DescribeWorlds orders them) and shows the page. A click on a
  // world hides the page and calls `chosen` with its folder; "Select folder" hides it and calls
  // `choose_folder`; cancel and the close button only hide it.
  void Show(const QList<FoundWorld>& worlds, std::function<void(const QString&)> chosen,
            std::function<void()> choose_folder);
  QWidget* page() const { return host_; }

 private:
  QWidget* layout_;
  QWidget* host_ = nullptr;
  QScrollArea* items_ = nullptr;
};

class UploadChoicePage {
 public:
  // Finds "upload_choice_host" and its controls in `layout`.
  explicit UploadChoicePage(QWidget* layout);

  // Shows the page for `review` (one that asks before the upload): its warnings, the
  // WorldOption.sav offer with both choices (or one "Upload" button without it) and the backup/
  // check box with the size it saves, as the review offers them. A choice hides the page and calls
  // `upload` with what to leave out; the close button only hides it.
  void Show(const SaveFolderReview& review, std::function<void(const PackFilter&)> upload);
  QWidget* page() const { return host_; }

 private:
  QWidget* layout_;
  QWidget* host_ = nullptr;
  QLabel* text_ = nullptr;
  QAbstractButton* without_backups_ = nullptr;
  QAbstractButton* without_world_option_ = nullptr;
  QAbstractButton* as_is_ = nullptr;
};

}  // namespace quillet
