// The tool's only window: the login page and the server page with its overlays, built from the
// skin layout "MainWindow_en.xml". It binds every button to its feature and offers features the
// shared views: the toast, the busy layer and strip, the confirmation pop-up with its count-down.
// Login, the memory load and the restart are here; every server call and its rules go through the
// window's ServerSession. Replies and delayed tasks are bound weakly to the window. UI thread.
#pragma once

#include "actions/server_session.h"
#include "gui/toolkit/ost_window_base.h"
#include "gui/features/settings_form.h"
#include "service/reply_models.h"
#include "service/restart_cooldown.h"
#include "service/user_message.h"
#include "settings/catalogue_models.h"
#include "settings/world_option_list.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace quillet {

class ConfigSave;
class GradientRow;
class ModalOverlays;
class RememberedSerial;
class SaveHub;

class MainWindow : public OstWindowBase {
  Q_OBJECT
 public:
  static constexpr int kWidth = 596;
  static constexpr int kHeight = 700;
  static constexpr int kToastMinWidth = 294;

  struct Options {
    OstWindowBase::Options base;
    RestartCooldown::Clock wall_clock;  // seconds since 1970; the system clock when empty
    // The file that shares the time of the last restart with our other programs; the state
    // folder's record when empty.
    QString restart_record_file;
    int count_down_tick_ms = 1000;
    int toast_duration_ms = 5000;
    SettingsForm::Options settings_form;  // the import and export file choosers
  };

  MainWindow();
  explicit MainWindow(const Options& options);
  ~MainWindow() override;

  // Shared views.
  void ShowFloatingText(const UserMessage& message);
  void ShowFloatingText(const QString& text_id);
  void ShowCommonLoading(bool show);
  void ShowOperationResult(bool ok);
  // The confirmation pop-up: `message_id` and the confirm button's `button_id`; `confirm` runs
  // after the pop-up is hidden. With `count_down` > 0 the confirm button counts down first.
  void ShowConfirmation(const QString& message_id, const QString& button_id,
                        std::function<void()> confirm, int count_down = 0);
  void StartCountDownTextTimer(int count, std::function<void()> done);
  // Keeps the overlays modal; a new overlay joins with ModalOverlays::Mark or kOverlayNames.
  ModalOverlays* overlays() const { return overlays_.get(); }
  // True while server actions are allowed; else shows the cool-down refusal.
  bool CheckRestartCooldown();
  // Shows what a server action came to (its message as the toast, further lines as its tip).
  void ShowActionOutcome(const ActionOutcome& outcome);
  // The busy strip and the busy layer say that the request is out and the answer is awaited;
  // they say "processing" again when they next hide.
  void ShowStillWaiting();
  // The session with the server that every feature acts through.
  ServerSession& session() { return *session_; }
  // While a server call runs: the pages and the Login button are disabled and the busy strip shows.
  void SetServerBusy(bool busy);
  // The serial in the login field, read when a call is built.
  QString Serial() const;

  // Login, memory load and restart.
  void OnConfirmClick();
  void RefreshServerMemory();
  void ShowServerLoad(int percent);
  void OnClickReboot();
  void RebootServer();

  // The save hub's flows (SaveHub does the work).
  void ShowUploadConfirmPage();
  void ShowUploadConfirmPage2();
  void ShowChooseUploadStylePage();
  void ShowUploadEmptyPage(bool none_found);
  void DoUpload(const QString& save_folder);
  void ShowRollbackPage(const QList<SavedGameInfo>& saves);
  void ShowRollbackWarningPage();
  void CleanRemoteFiles();
  SaveHub* save_hub() const { return save_hub_; }

  // The settings form and the configuration save.
  void InitEditItemsUI();
  void ApplyDependency(const QString& key);
  void OnClickSave();
  void UpdateConfig();
  SettingsForm* settings_form() const { return settings_form_; }
  // The remembered serial's check and forget button.
  RememberedSerial* remembered_serial() const { return remembered_serial_; }
  ConfigSave* config_save() const { return config_save_; }

  void UpdateLanguage(const QString& language) override;

  const WorldOptionList& world_options() const { return world_options_; }
  const QList<EditItemModel>& catalogue_items() const { return catalogue_items_; }
  const QTimer& count_down_timer() const { return count_down_timer_; }
  const RestartCooldown& cooldown() const { return session_->cooldown(); }

 protected:
  QString SkinFile() const override;
  void InitWindow() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LookUpControls();
  void BindFrameEvents();
  void BindFeatureEvents();
  void SetTabOrder();
  void PrepareWorldSettings();
  void OnModeSelected(QAbstractButton* option);
  void HideConfirmation();
  void SetBusyStrip(bool busy);

  Options options_;
  ServerSession* session_;
  QTimer count_down_timer_;
  std::unique_ptr<ModalOverlays> overlays_;
  int count_down_value_ = 0;
  std::function<void()> count_down_done_;
  WorldOptionList world_options_;
  QList<EditItemModel> catalogue_items_;
  SettingsForm* settings_form_ = nullptr;
  RememberedSerial* remembered_serial_ = nullptr;
  ConfigSave* config_save_ = nullptr;

  QStackedWidget* content_tab_ = nullptr;
  QStackedWidget* config_tab_ = nullptr;
  QAbstractButton* closebtn_ = nullptr;
  QWidget* edit_item_host_ = nullptr;
  QWidget* loading_layout_v_ = nullptr;
  QLineEdit* token_edit_ = nullptr;
  QAbstractButton* confirm_button_ = nullptr;
  QLabel* loading_text_ = nullptr;
  QAbstractButton* save_button_ = nullptr;
  QWidget* popwarning_layout_ = nullptr;
  QLabel* warning_text_ = nullptr;
  QAbstractButton* ok_button_ = nullptr;
  QLabel* server_status_label_ = nullptr;
  QAbstractButton* refresh_memory_button_ = nullptr;
  QWidget* save_setting_host_ = nullptr;
  GradientRow* server_status_row_ = nullptr;
  SaveHub* save_hub_ = nullptr;
};

}  // namespace quillet
