// The save-game hub of the main window and its three flows: replacing the server's save with a
// local one (two warnings, the upload style, automatic detection or the folder dialog, the check
// of the chosen folder, packing and sending on the IO thread with progress and cancel), rolling the
// server back to one of the saves the supplier keeps, and deleting the server's saves. What a save
// folder is, what is packed and sent and what a reply means are the saves and service layers'
// rules; this class shows them through the window's shared views (toast, busy layer and strip,
// confirmation with count-down) and the hub's own pages of the skin layout. A running upload is
// cancelled, after a question, when the window closes. Every server call goes through the
// window's ServerSession. UI thread.
#pragma once

#include "actions/action_outcome.h"
#include "saves/save_archive.h"
#include "saves/save_search.h"
#include "service/reply_models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace quillet {

class GameSaveOffer;
class SaveFolderReview;
class SearchedPlacesList;
class ServerSession;
class UploadChoicePage;
class WindowViews;
class WorldListPage;
enum class UploadPhase;

class SaveHub : public QObject {
  Q_OBJECT
 public:
  // Asks the user for a folder, opening at `initial_folder` (may be empty); empty when cancelled.
  using FolderPicker = std::function<QString(const QString& initial_folder)>;

  // Finds the hub's controls in `layout` (the window's); Bind() subscribes the hub's buttons.
  SaveHub(ServerSession& session, WindowViews& views, QWidget* layout);
  ~SaveHub() override;

  void Bind();
  // The real picker is the system's folder dialog; tests put their own.
  void SetFolderPicker(FolderPicker picker);
  // With a working game link, the upload's and the rollback's confirmations offer to save the
  // world first (and say who is online); confirmed with it, the action is sent only after the save.
  void SetGameSaveOffer(GameSaveOffer* offer) { save_offer_ = offer; }

  // Upload.
  void ShowUploadConfirmPage();
  void ShowUploadConfirmPage2();
  void ShowChooseUploadStylePage();
  void DetectAndUpload();
  // `searched`: the places detection looked at, listed under the hint (none: no list).
  void ShowUploadEmptyPage(bool none_found, const QList<SearchedPlace>& searched = {});
  void ChooseSaveFolder();
  void DoUpload(const QString& save_folder);
  void CancelUpload();
  bool upload_running() const { return uploading_; }

  // Rollback.
  void FetchServerSaves();
  void ShowRollbackPage(const QList<SavedGameInfo>& saves);
  void ShowRollbackWarningPage();
  void RollbackServerSave();

  // Deletion.
  void ShowDeleteWarningPage();
  void CleanRemoteFiles();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Review = std::shared_ptr<const SaveFolderReview>;
  void ShowCheckWarnings(const Review& review);
  // Sends the reviewed folder, less what the review's filter leaves out.
  void StartUpload(const Review& review);
  void ShowUploadProgress(UploadPhase phase, qint64 done, qint64 total);
  void SetProgressVisible(bool visible);
  void OnUploadDone(const ActionOutcome& outcome);
  // The window is asked to close while an upload runs: asks first.
  void AskToCloseDuringUpload();
  QWidget* AddRollbackEntry(QWidget* list, const SavedGameInfo& save, bool newest);
  void ShowPage(QWidget* page);
  // Esc: hides the hub's page on top, unless the pop-up or the busy layer covers it.
  bool CloseTopPage();

  ServerSession& session_;
  WindowViews& views_;
  QWidget* layout_;
  FolderPicker folder_picker_;
  bool uploading_ = false;
  GameSaveOffer* save_offer_ = nullptr;
  bool close_after_upload_ = false;  // the owner chose to cancel the upload and close
  QButtonGroup* rollback_options_ = nullptr;

  QWidget* save_setting_host_ = nullptr;
  QWidget* choose_local_path_host_ = nullptr;
  QWidget* save_empty_host_ = nullptr;
  std::unique_ptr<SearchedPlacesList> searched_places_;
  std::unique_ptr<WorldListPage> world_list_;
  std::unique_ptr<UploadChoicePage> upload_choice_;
  QWidget* rollback_host_ = nullptr;
  QScrollArea* rollback_item_host_ = nullptr;
  QAbstractButton* choose_roolback_button_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  QLabel* progress_text_ = nullptr;
  QAbstractButton* cancel_upload_button_ = nullptr;
};

// "1.5 MB of 12.0 MB" for the upload's progress; in KB while the archive is under 1 MB.
QString UploadSizeText(qint64 done, qint64 total);

}  // namespace quillet
