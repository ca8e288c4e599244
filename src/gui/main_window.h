// The tool's only window, a frame: it builds the skin layout "MainWindow_en.xml", owns the session
// with the server, the overlays and the shared views (toast, busy strip and layer, confirmation
// pop-up), and places the features on them: the login page, the server page's load and restart,
// the settings form and its save, the save hub and the remembered serial. Features report to the
// frame with signals; the frame keeps the entry points the window is known by and hands them on.
// UI thread.
#pragma once

#include "actions/server_session.h"
#include "gui/features/settings_form.h"
#include "gui/toolkit/ost_window_base.h"
#include "service/restart_cooldown.h"
#include "service/user_message.h"
#include "settings/catalogue_models.h"
#include "settings/world_option_list.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace quillet {

class ConfigSave;
class FrameViews;
class LoginPage;
class ModalOverlays;
class RememberedSerial;
class SaveHub;
class ServerPage;

class MainWindow : public OstWindowBase {
  Q_OBJECT
 public:
  static constexpr int kWidth = 596;
  static constexpr int kHeight = 700;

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

  // The shared views' toast, busy layer and confirmation pop-up.
  void ShowFloatingText(const UserMessage& message);
  void ShowFloatingText(const QString& text_id);
  void ShowCommonLoading(bool show);
  // The confirmation pop-up: `message_id` and the confirm button's `button_id`; `confirm` runs
  // after the pop-up is hidden. With `count_down` > 0 the confirm button counts down first.
  void ShowConfirmation(const QString& message_id, const QString& button_id,
                        std::function<void()> confirm, int count_down = 0);
  // Keeps the overlays modal; a new overlay joins with ModalOverlays::Mark or kOverlayNames.
  ModalOverlays* overlays() const { return overlays_.get(); }

  // The features' entry points.
  void ShowServerLoad(int percent);
  void OnClickReboot();
  void InitEditItemsUI();
  void UpdateConfig();

  // The features; those made after the first paint are made at once when asked for earlier.
  ServerPage* server_page();
  SettingsForm* settings_form();
  ConfigSave* config_save();
  SaveHub* save_hub();

  void UpdateLanguage(const QString& language) override;

  const QTimer& count_down_timer() const;
  const RestartCooldown& cooldown() const { return session_->cooldown(); }

 protected:
  QString SkinFile() const override;
  void InitWindow() override;
  QStringList PartsBuiltAfterFirstPaint() const override;
  void InitAfterFirstPaint() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // `feature` once the build after the first paint has run (now, if it had not yet).
  template <typename Feature>
  Feature* Built(Feature* const& feature) {
    CompleteBuild();
    return feature;
  }
  void PlaceFeatures();
  void SetTabOrder();

  Options options_;
  ServerSession* session_;
  std::unique_ptr<ModalOverlays> overlays_;
  FrameViews* views_ = nullptr;
  WorldOptionList world_options_;
  QList<EditItemModel> catalogue_items_;
  LoginPage* login_page_ = nullptr;
  ServerPage* server_page_ = nullptr;
  SettingsForm* settings_form_ = nullptr;
  ConfigSave* config_save_ = nullptr;
  SaveHub* save_hub_ = nullptr;
  RememberedSerial* remembered_serial_ = nullptr;
};

}  // namespace quillet
