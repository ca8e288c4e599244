/*
 * Builds the main window in two stages around its first paint. InitWindow loads the start
 * language, marks the full-window overlays, and creates the frame views, the notifications and the
 * login page. PlaceFeatures runs from InitAfterFirstPaint: it fills the settings lists and places
 * the other features on the shared session and views. The feature getters run CompleteBuild first,
 * so asking for a feature before the first paint builds the rest of the window at once. The
 * window's public entry points hand their work on to the views or to those features.
 */
#include "gui/main_window.h"

#include "actions/server_access_start.h"
#include "base/command_line.h"
#include "gui/features/config_save.h"
#include "gui/features/game_link_panel.h"
#include "gui/features/game_link_state.h"
#include "gui/features/game_restart.h"
#include "gui/features/game_save_offer.h"
#include "gui/features/login_page.h"
#include "gui/features/notifications_panel.h"
#include "gui/features/remembered_serial.h"
#include "gui/features/save_hub.h"
#include "gui/features/server_page.h"
#include "gui/features/window_notifications.h"
#include "gui/frame_views.h"
#include "gui/toolkit/modal_overlays.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "service/service_environment.h"
#include "settings/catalogue.h"
#include "settings/local_settings.h"
#include "skin/language_table.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedWidget>

namespace quillet {
namespace {

// The language table loaded before the skin's text ids are resolved.
constexpr char kStartLanguage[] = "en";
// The frame's full-window overlays: while one is shown, nothing beneath it takes input. An overlay
// added later joins by its name here, or by ModalOverlays::Mark when it is built in code.
constexpr const char* kOverlayNames[] = {"popwarning_layout", "common_loading",
                                         "save_setting_host", "choose_local_path_host",
                                         "save_empty_host",   "rollback_host"};

// Copies only the clock and the restart record file into the session's options; every other field
// keeps the default of ServerSession::Options.
ServerSession::Options SessionOptions(const MainWindow::Options& options) {
  ServerSession::Options session;
  session.clock = options.wall_clock;
  session.restart_record_file = options.restart_record_file;
  return session;
}

}  // namespace

MainWindow::MainWindow() : MainWindow(Options{}) {}

MainWindow::MainWindow(const Options& options)
    : OstWindowBase(options.base),
      options_(options),
      session_(new ServerSession(SessionOptions(options), this)) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("MainWindow"));
  // Starts server access from the process's command line and the name of the current language.
  StartServerAccess(CommandLine::ForCurrentProcess(), CurrentLanguage().name());
}

MainWindow::~MainWindow() = default;

QString MainWindow::SkinFile() const { return QStringLiteral("MainWindow_en.xml"); }

void MainWindow::InitWindow() {
  // The table is cleared, named and loaded before ResolveTextIds, so the ids resolve against a
  // full table in the start language.
  CurrentLanguage().Clear();
  CurrentLanguage().SetName(QString::fromLatin1(kStartLanguage));
  CurrentLanguage().Load(QStringLiteral("language/%1.xml").arg(kStartLanguage));
  ResolveTextIds(this);
  OstWindowBase::InitWindow();

  // Each overlay named in kOverlayNames is marked modal before ModalOverlays is created; the toast
  // and the close button are passed to it in a separate list.
  for (const char* name : kOverlayNames)
    ModalOverlays::Mark(FindControl(QString::fromLatin1(name)));
  overlays_ = std::make_unique<ModalOverlays>(
      this, QList<QWidget*>{FindControl(QStringLiteral("floating_text")),
                            FindControl(QStringLiteral("closebtn"))});
  FrameViews::Options views;
  views.count_down_tick_ms = options_.count_down_tick_ms;
  views.toast_duration_ms = options_.toast_duration_ms;
  // build_rest is CompleteBuild, so a busy view or pop-up needed before the first paint builds the
  // rest of the window at once.
  views_ = new FrameViews(this, overlays_.get(), views, [this] { CompleteBuild(); });
  // While an answer is awaited, the session's stillWaiting signal changes the busy texts until
  // those views hide.
  connect(session_, &ServerSession::stillWaiting, views_, &FrameViews::ShowStillWaiting);
  // The views are also the context, so the outcome listener ends together with them.
  ShowFinishedActions(*session_, *views_, views_);
  new WindowNotifications(*session_, *views_, this);
  Subscribe(FindControl(QStringLiteral("closebtn")), QStringLiteral("click"), [this] { close(); });
  // The login page is complete at the first paint; the other pages and features follow it.
  login_page_ = new LoginPage(*session_, *views_, this);
  // CompleteBuild runs first because remembered_serial_ and server_page_ are only made in
  // PlaceFeatures, which belongs to the build after the first paint.
  connect(login_page_, &LoginPage::loggedIn, this, [this](const QString& serial) {
    CompleteBuild();
    remembered_serial_->OnLoginSucceeded(serial);
    server_page_->RefreshServerMemory();
  });
  views_->ShowPage(FramePage::kLogin);
  login_page_->serial_field()->setFocus();
}

// Skin parts left out of the first paint, so that the first paint holds the login page; they are
// built afterwards or earlier through CompleteBuild.
QStringList MainWindow::PartsBuiltAfterFirstPaint() const {
  return {QStringLiteral("server_page"), QStringLiteral("save_setting_host"),
          QStringLiteral("choose_local_path_host"), QStringLiteral("save_empty_host"),
          QStringLiteral("world_list_host"), QStringLiteral("upload_choice_host"),
          QStringLiteral("rollback_host"),
          // The busy strip and layer and the pop-up are first shown by a click.
          QStringLiteral("loading_layout_v"), QStringLiteral("common_loading"),
          QStringLiteral("popwarning_layout")};
}

void MainWindow::InitAfterFirstPaint() {
  // The pop-up's text gets its default id before BindOverlayContents finds the label. The features
  // are placed before SetTabOrder looks up their controls by name.
  SetTextId(FindControl(QStringLiteral("warning_text")), QStringLiteral("res_save_config_tip"));
  views_->BindOverlayContents();
  PlaceFeatures();
  SetTabOrder();
  // When the skin has the settings modes' stack, it opens on its first page.
  if (auto* modes = FindControl<QStackedWidget>(QStringLiteral("config_tab")))
    modes->setCurrentIndex(0);
}

void MainWindow::PlaceFeatures() {
  // Order matters here. The lists are filled before SettingsForm receives pointers to them, and
  // ConfigSave takes the finished form. The one GameLinkState is made before the two
  // GameSaveOffers, GameLinkPanel and GameRestart that use it. RememberedSerial gets the login
  // page's serial field and starts only after it is made.
  FillWorldOptionList(&world_options_, LocalSettingsPath());
  LoadCatalogue(&catalogue_items_);
  server_page_ = new ServerPage(*session_, *views_, this);
  settings_form_ =
      new SettingsForm(*views_, this, &catalogue_items_, &world_options_, options_.settings_form);
  config_save_ = new ConfigSave(*session_, *views_, this, settings_form_, &world_options_);
  save_hub_ = new SaveHub(*session_, *views_, this);
  save_hub_->Bind();
  new NotificationsPanel(*views_, this);
  auto* game_link = new GameLinkState(*session_, this);
  config_save_->SetGameSaveOffer(new GameSaveOffer(*game_link, *views_, config_save_));
  save_hub_->SetGameSaveOffer(new GameSaveOffer(*game_link, *views_, save_hub_));
  new GameLinkPanel(*game_link, *views_, this);
  server_page_->SetGameRestart(new GameRestart(*session_, *views_, *game_link, this));
  remembered_serial_ = new RememberedSerial(*views_, this, login_page_->serial_field());
  remembered_serial_->Start();
}

void MainWindow::SetTabOrder() {
  const char* const order[] = {
      "token_edit",
      "remember_serial_check",
      "confirm_button",
      "charge_button",
      "refresh_memory_button",
      "reboot_btn",
      "save_setting_button",
      "mode_normal_option",
      "mode_casual_option",
      "mode_hard_option",
      "mode_custom_option",
      "save_button",
      "forget_serial_button",
      "notify_button",
      "game_link_button",
      "closebtn",
  };
  // Each control found is chained after the previous one found, so a control missing from the skin
  // is skipped without breaking the chain. If remember_serial_check is absent, Tab goes from
  // token_edit straight to confirm_button.
  QWidget* previous = nullptr;
  for (const char* name : order) {
    QWidget* next = FindControl(QString::fromLatin1(name));
    if (!next) continue;
    if (previous) setTabOrder(previous, next);
    previous = next;
  }
  // The pop-up's buttons are left out of the chain but still take focus by Tab and by click.
  for (const char* name : {"cancel_button", "ok_button", "close_warning"})
    if (QWidget* control = FindControl(QString::fromLatin1(name)))
      control->setFocusPolicy(Qt::StrongFocus);
}

void MainWindow::UpdateLanguage(const QString& language) {
  OstWindowBase::UpdateLanguage(language);
  // The form and the remembered serial exist only after PlaceFeatures; before that they are null
  // and are skipped here.
  if (settings_form_) settings_form_->Retranslate(this->language());
  if (remembered_serial_) remembered_serial_->Retranslate();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc cancels the pop-up only when nothing lies above it (the busy layer may).
  if (event->key() == Qt::Key_Escape && views_ && views_->confirmation_on_top()) {
    views_->CancelConfirmation();
    return;
  }
  // Every other key goes to the base, and so does Esc when the pop-up is hidden or something lies
  // above it.
  OstWindowBase::keyPressEvent(event);
}

const QTimer& MainWindow::count_down_timer() const { return views_->count_down_timer(); }

void MainWindow::ShowFloatingText(const UserMessage& message) { views_->ShowToast(message); }
void MainWindow::ShowFloatingText(const QString& text_id) { views_->ShowToastText(text_id); }
// The common loading is the full-window busy layer, not the strip.
void MainWindow::ShowCommonLoading(bool show) { views_->ShowBusy(BusyView::kLayer, show); }
void MainWindow::ShowConfirmation(const QString& message_id, const QString& button_id,
                                  std::function<void()> confirm, int count_down) {
  views_->Confirm(Confirmation(message_id, button_id, std::move(confirm), count_down));
}

// Each of these goes through a feature getter, which completes the build first, so a call before
// the first paint builds the rest of the window.
void MainWindow::ShowServerLoad(int percent) { server_page()->ShowServerLoad(percent); }
void MainWindow::OnClickReboot() { server_page()->OnClickReboot(); }
void MainWindow::InitEditItemsUI() { settings_form()->InitEditItemsUI(); }
void MainWindow::UpdateConfig() { config_save()->UpdateConfig(); }

// Built takes a reference to the member, so it returns the pointer as CompleteBuild has set it,
// not as it was before the call.
ServerPage* MainWindow::server_page() { return Built(server_page_); }
SettingsForm* MainWindow::settings_form() { return Built(settings_form_); }
ConfigSave* MainWindow::config_save() { return Built(config_save_); }
SaveHub* MainWindow::save_hub() { return Built(save_hub_); }

}  // namespace quillet
