#include "gui/main_window.h"

#include "base/app_config.h"
#include "base/command_line.h"
#include "base/ostler_thread.h"
#include "gui/features/config_save.h"
#include "gui/toolkit/modal_overlays.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/features/remembered_serial.h"
#include "gui/features/save_hub.h"
#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/text_ids.h"
#include "platform/open_url.h"
#include "service/service_environment.h"
#include "service/text_ids.h"
#include "settings/catalogue.h"
#include "settings/local_settings.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace quillet {
namespace {
constexpr char kStartLanguage[] = "en";
constexpr char kModeGroup[] = "server_group";
constexpr char kBusyTextId[] = "res_dealing";
// The frame's full-window overlays: while one is shown, nothing beneath it takes input. An overlay
// added later joins by its name here, or by ModalOverlays::Mark when it is built in code.
constexpr const char* kOverlayNames[] = {"popwarning_layout", "common_loading",
                                         "save_setting_host", "choose_local_path_host",
                                         "save_empty_host",   "rollback_host"};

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
  SelectServiceEnvironment(CommandLine::ForCurrentProcess(), AppConfig::Get());
  SetLocalSettingsFileName(CurrentServiceEnvironment().local_settings_file_name);
  connect(session_, &ServerSession::stillWaiting, this, [this] { ShowStillWaiting(); });
  count_down_timer_.setInterval(options_.count_down_tick_ms);
  connect(&count_down_timer_, &QTimer::timeout, this, [this] {
    --count_down_value_;
    if (count_down_value_ < 0) {
      if (count_down_done_) count_down_done_();
      count_down_timer_.stop();
      SetTextId(ok_button_, ok_button_->property("userData").toString());
      return;
    }
    SetLiteralText(ok_button_, QStringLiteral("%1(%2)")
                                   .arg(LanguageText(ok_button_->property("userData").toString()))
                                   .arg(count_down_value_));
  });
}

MainWindow::~MainWindow() = default;

QString MainWindow::SkinFile() const { return QStringLiteral("MainWindow_en.xml"); }

void MainWindow::InitWindow() {
  CurrentLanguage().Clear();
  CurrentLanguage().SetName(QString::fromLatin1(kStartLanguage));
  CurrentLanguage().Load(QStringLiteral("language/%1.xml").arg(kStartLanguage));
  ResolveTextIds(this);
  OstWindowBase::InitWindow();

  LookUpControls();
  for (const char* name : kOverlayNames)
    ModalOverlays::Mark(FindControl(QString::fromLatin1(name)));
  overlays_ = std::make_unique<ModalOverlays>(
      this, QList<QWidget*>{FindControl(QStringLiteral("floating_text")), closebtn_});
  BindFrameEvents();
  SetTextId(warning_text_, QStringLiteral("res_save_config_tip"));
  confirm_button_->setEnabled(false);
  PrepareWorldSettings();
  settings_form_ =
      new SettingsForm(this, &catalogue_items_, &world_options_, options_.settings_form);
  config_save_ = new ConfigSave(this, settings_form_, &world_options_);
  BindFeatureEvents();
  remembered_serial_ = new RememberedSerial(this, token_edit_);
  remembered_serial_->Start();

  content_tab_->setCurrentIndex(0);
  config_tab_->setCurrentIndex(0);
  token_edit_->setFocus();
}

void MainWindow::LookUpControls() {
  content_tab_ = FindControl<QStackedWidget>(QStringLiteral("content_tab"));
  closebtn_ = FindControl<QAbstractButton>(QStringLiteral("closebtn"));
  edit_item_host_ = FindControl(QStringLiteral("edit_item_host"));
  loading_layout_v_ = FindControl(QStringLiteral("loading_layout_v"));
  token_edit_ = FindControl<QLineEdit>(QStringLiteral("token_edit"));
  confirm_button_ = FindControl<QAbstractButton>(QStringLiteral("confirm_button"));
  loading_text_ = FindControl<QLabel>(QStringLiteral("loading_text"));
  save_button_ = FindControl<QAbstractButton>(QStringLiteral("save_button"));
  popwarning_layout_ = FindControl(QStringLiteral("popwarning_layout"));
  warning_text_ = FindControl<QLabel>(QStringLiteral("warning_text"));
  ok_button_ = FindControl<QAbstractButton>(QStringLiteral("ok_button"));
  config_tab_ = FindControl<QStackedWidget>(QStringLiteral("config_tab"));
  server_status_label_ = FindControl<QLabel>(QStringLiteral("server_status_label"));
  refresh_memory_button_ = FindControl<QAbstractButton>(QStringLiteral("refresh_memory_button"));
  save_setting_host_ = FindControl(QStringLiteral("save_setting_host"));
  server_status_row_ = FindControl<GradientRow>(QStringLiteral("server_status_row"));
}

void MainWindow::BindFrameEvents() {
  Subscribe(refresh_memory_button_, QStringLiteral("click"), [this] { RefreshServerMemory(); });
  Subscribe(FindControl(QStringLiteral("close_save_setting_host_button")), QStringLiteral("click"),
            [this] { save_setting_host_->hide(); });
  Subscribe(FindControl(QStringLiteral("save_setting_button")), QStringLiteral("click"),
            [this] { save_setting_host_->show(); });
  for (QAbstractButton* option : findChildren<QAbstractButton*>()) {
    if (option->property("group").toString() != QLatin1String(kModeGroup)) continue;
    Subscribe(option, QStringLiteral("selectchanged"), [this, option] { OnModeSelected(option); });
  }
}

void MainWindow::BindFeatureEvents() {
  Subscribe(confirm_button_, QStringLiteral("click"), [this] { OnConfirmClick(); });
  Subscribe(save_button_, QStringLiteral("click"), [this] { OnClickSave(); });
  Subscribe(closebtn_, QStringLiteral("click"), [this] { close(); });
  Subscribe(FindControl(QStringLiteral("reboot_btn")), QStringLiteral("click"),
            [this] { OnClickReboot(); });
  Subscribe(FindControl(QStringLiteral("charge_button")), QStringLiteral("click"),
            [] { OpenUrl(AppConfig::Get().purchase_url); });
  Subscribe(FindControl(QStringLiteral("cancel_button")), QStringLiteral("click"), [this] {
    HideConfirmation();
    count_down_timer_.stop();
    ok_button_->setEnabled(true);
  });
  Subscribe(FindControl(QStringLiteral("close_warning")), QStringLiteral("click"),
            [this] { HideConfirmation(); });
  save_hub_ = new SaveHub(this);
  save_hub_->Bind();  // "upload_save_btn", "clear_remote_btn", "restore_remote_btn"
  Subscribe(token_edit_, QStringLiteral("textchanged"),
            [this] { confirm_button_->setEnabled(!token_edit_->text().isEmpty()); });
  // Enter in the serial field logs in, as the Login button would.
  connect(token_edit_, &QLineEdit::returnPressed, this, [this] {
    if (confirm_button_->isEnabled()) confirm_button_->click();
  });
  SetTabOrder();
}

void MainWindow::SetTabOrder() {
  const char* const order[] = {"token_edit",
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
                               "closebtn"};
  QWidget* previous = nullptr;
  for (const char* name : order) {
    QWidget* next = FindControl(QString::fromLatin1(name));
    if (!next) continue;
    if (previous) setTabOrder(previous, next);
    previous = next;
  }
  for (const char* name : {"cancel_button", "ok_button", "close_warning"})
    if (QWidget* control = FindControl(QString::fromLatin1(name)))
      control->setFocusPolicy(Qt::StrongFocus);
}

void MainWindow::PrepareWorldSettings() {
  FillWorldOptionList(&world_options_, LocalSettingsPath());
  LoadCatalogue(&catalogue_items_);
}

void MainWindow::OnModeSelected(QAbstractButton* option) {
  bool ok = false;
  const int page = option->property("userData").toString().toInt(&ok, 10);
  if (!ok || page < 0 || page >= config_tab_->count()) return;
  config_tab_->setCurrentIndex(page);
  settings_form_->OnModeSelected(page);
}

void MainWindow::InitEditItemsUI() { settings_form_->InitEditItemsUI(); }
void MainWindow::ApplyDependency(const QString& key) { settings_form_->ApplyDependency(key); }
void MainWindow::OnClickSave() { config_save_->OnClickSave(); }
void MainWindow::UpdateConfig() { config_save_->UpdateConfig(); }

void MainWindow::UpdateLanguage(const QString& language) {
  OstWindowBase::UpdateLanguage(language);
  if (settings_form_) settings_form_->Retranslate(this->language());
  if (remembered_serial_) remembered_serial_->Retranslate();
}

void MainWindow::ShowFloatingText(const QString& text_id) {
  UserMessage message;
  message.text_id = text_id;
  ShowFloatingText(message);
}

void MainWindow::ShowFloatingText(const UserMessage& message) {
  auto* toast = FindControl<QLabel>(QStringLiteral("floating_text"));
  if (!toast) return;
  const QString text = message.Resolve([](const QString& id) { return LanguageText(id); });
  // A server's message is shown exactly as sent, never as markup; the toast takes no clicks.
  toast->setTextFormat(Qt::PlainText);
  toast->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (message.is_text_id() && !message.number)
    SetTextId(toast, message.text_id);
  else
    SetLiteralText(toast, text);
  toast->setToolTip(text);
  const int width =
      std::clamp(QFontMetrics(toast->font()).horizontalAdvance(text) + 40, kToastMinWidth, kWidth);
  toast->setFixedWidth(width);
  toast->move(std::max(0, (kWidth - width) / 2), toast->y());
  toast->show();
  toast->raise();
  OstlerThread::PostDelayedTask(OstlerThread::UI, QUILLET_FROM_HERE,
                                BindWeak(toast, [toast] { toast->hide(); }),
                                options_.toast_duration_ms);
}

void MainWindow::ShowCommonLoading(bool show) {
  if (QWidget* layer = FindControl(QStringLiteral("common_loading"))) {
    if (show) layer->raise();  // first, so that it is the top overlay when it appears
    layer->setVisible(show);
  }
  if (!show) {
    if (auto* text = FindControl<QLabel>(QStringLiteral("common_loading_text")))
      SetTextId(text, QString::fromLatin1(kBusyTextId));
  }
}

void MainWindow::ShowStillWaiting() {
  const QString id = QString::fromLatin1(text_ids::kWaitingForAnswer);
  SetTextId(loading_text_, id);
  if (auto* text = FindControl<QLabel>(QStringLiteral("common_loading_text"))) SetTextId(text, id);
}

void MainWindow::ShowActionOutcome(const ActionOutcome& outcome) {
  if (outcome.result == ActionResult::kCoolingDown && !outcome.details.isEmpty()) {
    // The refusal names the time left in the toast itself.
    const QString text =
        outcome.message.Resolve([](const QString& id) { return LanguageText(id); });
    ShowFloatingText(UserMessage::FromServer(text + QLatin1Char(' ') + outcome.details.first()));
    return;
  }
  ShowFloatingText(outcome.message);
  if (outcome.details.isEmpty()) return;
  // Further lines (the time left, a file's name) are the owner's to read in full on hovering.
  if (auto* toast = FindControl<QLabel>(QStringLiteral("floating_text")))
    toast->setToolTip(toast->toolTip() + QLatin1Char('\n') + outcome.details.join(u'\n'));
}

void MainWindow::ShowConfirmation(const QString& message_id, const QString& button_id,
                                  std::function<void()> confirm, int count_down) {
  popwarning_layout_->raise();
  popwarning_layout_->show();
  Subscribe(ok_button_, QStringLiteral("click"), [this, confirm = std::move(confirm)] {
    HideConfirmation();
    if (confirm) confirm();
  });
  warning_text_->setTextFormat(Qt::PlainText);
  SetTextId(warning_text_, message_id);
  ok_button_->setProperty("userData", button_id);
  if (count_down > 0) {
    ok_button_->setEnabled(false);
    StartCountDownTextTimer(count_down, [this] { ok_button_->setEnabled(true); });
  } else {
    // A count-down an earlier pop-up left running (closed with "close_warning") ends here, so it
    // cannot rewrite or disable this pop-up's button.
    count_down_timer_.stop();
    count_down_done_ = nullptr;
    SetTextId(ok_button_, button_id);
    ok_button_->setEnabled(true);
  }
  ok_button_->setFocus();
}

void MainWindow::HideConfirmation() { popwarning_layout_->hide(); }

void MainWindow::SetBusyStrip(bool busy) {
  loading_layout_v_->setVisible(busy);
  if (busy) loading_layout_v_->raise();
  if (!busy) SetTextId(loading_text_, QString::fromLatin1(kBusyTextId));
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc cancels the pop-up only when nothing lies above it (the busy layer may).
  if (event->key() == Qt::Key_Escape && popwarning_layout_ && overlays_ &&
      overlays_->TopOverlay() == popwarning_layout_) {
    if (auto* cancel = FindControl<QAbstractButton>(QStringLiteral("cancel_button")))
      cancel->click();
    return;
  }
  OstWindowBase::keyPressEvent(event);
}

void MainWindow::ShowUploadConfirmPage() { save_hub_->ShowUploadConfirmPage(); }
void MainWindow::ShowUploadConfirmPage2() { save_hub_->ShowUploadConfirmPage2(); }
void MainWindow::ShowChooseUploadStylePage() { save_hub_->ShowChooseUploadStylePage(); }
void MainWindow::ShowUploadEmptyPage(bool none_found) {
  save_hub_->ShowUploadEmptyPage(none_found);
}
void MainWindow::DoUpload(const QString& save_folder) { save_hub_->DoUpload(save_folder); }
void MainWindow::ShowRollbackPage(const QList<SavedGameInfo>& saves) {
  save_hub_->ShowRollbackPage(saves);
}
void MainWindow::ShowRollbackWarningPage() { save_hub_->ShowRollbackWarningPage(); }
void MainWindow::CleanRemoteFiles() { save_hub_->CleanRemoteFiles(); }

// Spaces around a pasted serial are not part of it.
QString MainWindow::Serial() const { return token_edit_->text().trimmed(); }

void MainWindow::SetServerBusy(bool busy) {
  content_tab_->setEnabled(!busy);
  confirm_button_->setEnabled(!busy);
  SetBusyStrip(busy);
}

}  // namespace quillet
