// The window's notifications, in the real main window offscreen driven by real clicks and keys,
// with a fake desktop notification service on a private D-Bus session (this program's only
// session bus) and a loopback HTTPS webhook with the test CA: what the ending of each server action
// (restart, settings push, upload, rollback, deletion) tells on both channels only while the
// window is not active, nothing while it is, a click on the
// notification bringing the window to the front, the "Notifications" panel's switches saved by
// clicks and read back by quillet-cli, and a failing webhook that changes no verdict and is named
// once.
#include "base/ostler_thread.h"
#include "gui/features/save_hub.h"
#include "gui/main_window.h"
#include "saves/file_tree.h"
#include "skin/language_table.h"
#include "support/cli_run.h"
#include "support/logged_in_window.h"
#include "support/notification_service.h"
#include "support/webhook_sink.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::Fault;
using test::NotificationService;
using test::SupplierEmulator;
using test::WaitUntil;
using test::WebhookSink;

QStringList Summaries(const QList<QJsonObject>& calls) {
  QStringList summaries;
  for (const QJsonObject& call : calls) summaries << call["summary"].toString();
  return summaries;
}

// The webhook's titles, sorted: messages go out side by side and may arrive in any order.
QStringList Titles(const QList<QJsonObject>& messages) {
  QStringList titles;
  for (const QJsonObject& message : messages)
    titles << message["embeds"].toArray()[0].toObject()["title"].toString();
  titles.sort();
  return titles;
}

QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// The window's server actions, as the owner starts them by clicks.
enum class Action { kRestart, kSettingsPush, kUpload, kRollback, kDeletion };

// The supplier's endpoint that carries `action`.
const char* EndpointOf(Action action) {
  switch (action) {
    case Action::kRestart:
      return "ServerReboot";
    case Action::kSettingsPush:
      return "ConfigUpdate";
    case Action::kUpload:
      return "SavedGameCover";
    case Action::kRollback:
      return "SavedGameRollback";
    case Action::kDeletion:
      return "DeleteOnFile";
  }
  return "";
}

class WindowNotifications : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir();
    desktop_ = new NotificationService(folder_->path());
    if (desktop_->started()) desktop_->UseInThisProcess();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    delete folder_;
  }

  void SetUp() override {
    test::WindowApplication();
    // A state folder of this test's own (the switches and the webhook live there): tests of this
    // program may run side by side.
    ASSERT_TRUE(state_.isValid());
    ASSERT_TRUE(tree_.valid());
    saved_home_ = qgetenv("HOME");
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_STATE_HOME", state_.path().toUtf8());
    // The home (searched for saves) and the upload archive's cache folder are the test's own too.
    qputenv("HOME", tree_.MakeDir("home").toUtf8());
    qputenv("XDG_CACHE_HOME", tree_.MakeDir("cache").toUtf8());
    // A whole world, as the folder dialog's answer of an upload.
    const QString world = "worlds/0A1B2C3D4E5F60718293A4B5C6D7E8F9";
    tree_.Write(world + "/Level.sav", testing::SaveFileBytes(4096, 7));
    tree_.Write(world + "/LevelMeta.sav", testing::SaveFileBytes(300, 8));
    tree_.Write(world + "/Players/0123456789ABCDEF0123456789ABCDEF.sav",
                testing::SaveFileBytes(2000, 9));
    world_ = tree_.Path(world);
    io_->Start();  // an upload packs the world there
    ASSERT_TRUE(desktop_->started()) << desktop_->error().toStdString();
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(sink_.started()) << sink_.error().toStdString();
    AppConfig config;
    config.base_url_override = emulator_.base_url();
    config.extra_ca_file = SupplierEmulator::CaFile();
    AppConfig::Set(config);
    SetWebhook(sink_.url());
    ASSERT_EQ(Cli({"notify", "on", "restart"}).exit_code, 0);
  }

  void TearDown() override {
    window_.reset();
    qputenv("HOME", saved_home_);
    qputenv("XDG_CACHE_HOME", saved_cache_);
  }

  // quillet-cli on the same state folder as the window.
  test::CliRun Cli(const QStringList& arguments) const {
    QProcessEnvironment environment = test::CliEnvironment(cli_home_.path(), {});
    environment.insert("XDG_STATE_HOME", qEnvironmentVariable("XDG_STATE_HOME"));
    desktop_->AddTo(&environment);
    return test::RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment);
  }

  void SetWebhook(const QString& url) { ASSERT_EQ(Cli({"notify", "webhook", url}).exit_code, 0); }

  void OpenAndLogIn() {
    MainWindow::Options options;
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = record_dir_.filePath(QStringLiteral("last-restart"));
    options.count_down_tick_ms = 30;
    options.toast_duration_ms = 300;
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
    window_->save_hub()->SetFolderPicker([this](const QString&) { return world_; });
    ASSERT_NO_FATAL_FAILURE(test::LogIn(window_.get(), emulator_.serial()));
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  void Click(QWidget* control) {
    ASSERT_TRUE(control && control->isVisible())
        << (control ? control->objectName().toStdString() : "no control");
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  }

  // Restarts by clicking Restart and confirming; waits for the outcome's toast.
  void RestartByClicks(const QString& toast_id) {
    ASSERT_NO_FATAL_FAILURE(RunByClicks(Action::kRestart, LanguageText(toast_id)));
  }

  // Runs `action` as the owner does, by clicks on the server page and its pop-ups, and waits for
  // the outcome's toast `toast`.
  void RunByClicks(Action action, const QString& toast) {
    // The answer's toast, not an earlier one; read by its text, which stays once it hid again.
    Find<QLabel>("floating_text")->hide();
    Find<QLabel>("floating_text")->clear();
    switch (action) {
      case Action::kRestart:
        Click(Find("reboot_btn"));
        break;
      case Action::kSettingsPush:
        Click(Find("mode_hard_option"));
        Click(Find("save_button"));
        break;
      case Action::kUpload:
        Click(Find("save_setting_button"));
        Click(Find("upload_save_btn"));
        ASSERT_NO_FATAL_FAILURE(ConfirmWhenAllowed());  // the first warning: "Next step"
        ASSERT_NO_FATAL_FAILURE(ConfirmWhenAllowed());  // the upload's own, after its count-down
        Click(Find("manual_choose_button"));            // the stubbed folder dialog gives world_
        break;
      case Action::kRollback: {
        Click(Find("save_setting_button"));
        Click(Find("restore_remote_btn"));
        // The supplier's list of saves, once it shows: the first one is chosen.
        QRadioButton* first = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
          QWidget* list = Find<QScrollArea>("rollback_item_host")->widget();
          const auto saves = list ? list->findChildren<QRadioButton*>() : QList<QRadioButton*>();
          first = saves.isEmpty() ? nullptr : saves[0];
          return Find("rollback_host")->isVisible() && first && first->isVisible();
        }));
        Click(first);
        Click(Find("choose_roolback_button"));
        break;
      }
      case Action::kDeletion:
        Click(Find("save_setting_button"));
        Click(Find("clear_remote_btn"));
        break;
    }
    if (action != Action::kUpload) {
      ASSERT_NO_FATAL_FAILURE(ConfirmWhenAllowed());
    }
    ASSERT_TRUE(WaitUntil([&] { return Find<QLabel>("floating_text")->text() == toast; }))
        << toast.toStdString()
        << " awaited; shown: " << Find<QLabel>("floating_text")->text().toStdString();
    test::SettleTasks();
  }

  // Clicks the pop-up's confirm button once its count-down lets it.
  void ConfirmWhenAllowed() {
    ASSERT_TRUE(WaitUntil(
        [&] { return Find("popwarning_layout")->isVisible() && Find("ok_button")->isEnabled(); }));
    Click(Find("ok_button"));
  }

  // A click on a switch's box (a click beyond its text does not toggle it).
  void ClickSwitch(QCheckBox* check) {
    ASSERT_TRUE(check && check->isVisible());
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
  }

  void Activate(QWidget* widget) {
    widget->show();
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
  }

  static QTemporaryDir* folder_;
  static NotificationService* desktop_;
  QTemporaryDir state_;
  QTemporaryDir cli_home_;
  QTemporaryDir record_dir_;
  testing::FileTree tree_;
  std::unique_ptr<OstlerThreadImpl> io_ = std::make_unique<OstlerThreadImpl>(OstlerThread::IO);
  QString world_;
  QByteArray saved_home_;
  QByteArray saved_cache_;
  SupplierEmulator emulator_;
  WebhookSink sink_{cli_home_.path()};
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<MainWindow> window_;
};

QTemporaryDir* WindowNotifications::folder_ = nullptr;
NotificationService* WindowNotifications::desktop_ = nullptr;

TEST_F(WindowNotifications, EachActionIsToldOnlyWhileTheWindowIsNotActive) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  QWidget elsewhere;  // another program's window, as far as activity goes
  struct Case {
    const char* name;
    Action action;
    bool window_active;
    std::optional<Fault> fault;
    QString toast;  // the outcome's toast, as the window shows it
    QStringList told;
  };
  const QString restarted = LanguageText("res_conn_server_ok");
  const QString no_answer = LanguageText("res_err_no_answer");
  const QString op_done = LanguageText("res_op_server_success_text");
  const QString deleted = LanguageText("res_delete_save_success");
  const QString pushed = LanguageText("res_update_config_ok");
  const Case cases[] = {
      {"restart, active, done", Action::kRestart, true, std::nullopt, restarted, {}},
      {"restart, inactive, done",
       Action::kRestart,
       false,
       std::nullopt,
       restarted,
       {"Restart: done"}},
      {"restart, inactive, failed",
       Action::kRestart,
       false,
       Fault::ErrorCommon(500, "Busy"),
       "Busy",
       {"Restart: failed"}},
      {"restart, inactive, no answer",
       Action::kRestart,
       false,
       Fault::Drop(),
       no_answer,
       {"Restart: may have been carried out"}},
      {"restart, active, failed",
       Action::kRestart,
       true,
       Fault::ErrorCommon(500, "Busy"),
       "Busy",
       {}},
      {"upload, inactive, done",
       Action::kUpload,
       false,
       std::nullopt,
       op_done,
       {"Save upload: done"}},
      {"upload, active, done", Action::kUpload, true, std::nullopt, op_done, {}},
      {"rollback, inactive, done",
       Action::kRollback,
       false,
       std::nullopt,
       op_done,
       {"Rollback: done"}},
      {"rollback, active, done", Action::kRollback, true, std::nullopt, op_done, {}},
      {"deletion, inactive, done",
       Action::kDeletion,
       false,
       std::nullopt,
       deleted,
       {"Save deletion: done"}},
      {"deletion, inactive, no answer",
       Action::kDeletion,
       false,
       Fault::Drop(),
       no_answer,
       {"Save deletion: may have been carried out"}},
      {"deletion, active, done", Action::kDeletion, true, std::nullopt, deleted, {}},
      {"settings push, inactive, done",
       Action::kSettingsPush,
       false,
       std::nullopt,
       pushed,
       {"Settings push: done"}},
      {"settings push, active, done", Action::kSettingsPush, true, std::nullopt, pushed, {}},
  };
  int desktop_seen = desktop_->Calls().size();
  int webhook_seen = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    now_ += 600;  // past the cool-down of the case before
    ASSERT_TRUE(emulator_.ClearFaults());
    if (one.fault) {
      ASSERT_TRUE(emulator_.SetFault(EndpointOf(one.action), *one.fault));
    }
    ASSERT_NO_FATAL_FAILURE(
        Activate(one.window_active ? static_cast<QWidget*>(window_.get()) : &elsewhere));
    ASSERT_EQ(window_->isActiveWindow(), one.window_active);
    ASSERT_NO_FATAL_FAILURE(RunByClicks(one.action, one.toast));
    if (!one.told.isEmpty()) {
      ASSERT_TRUE(desktop_->WaitForCalls(desktop_seen + 1));
      ASSERT_TRUE(sink_.WaitForMessages(webhook_seen + 1));
    }
    const QList<QJsonObject> calls = desktop_->Calls().mid(desktop_seen);
    const QList<QJsonObject> messages = sink_.Messages().mid(webhook_seen);
    desktop_seen += calls.size();
    webhook_seen += messages.size();
    EXPECT_EQ(Summaries(calls), one.told);
    EXPECT_EQ(Titles(messages), Sorted(one.told));
    for (const QJsonObject& call : calls) {
      EXPECT_EQ(call["app_name"].toString(), "quillet");
      EXPECT_EQ(call["app_icon"].toString(), "io.github.quillet.Quillet");  // the installed icon
      EXPECT_TRUE(call["actions"].toArray().contains(QJsonValue("default")));
    }
  }

  // A click on the last notification brings the window to the front.
  ASSERT_NO_FATAL_FAILURE(Activate(&elsewhere));
  ASSERT_FALSE(window_->isActiveWindow());
  ASSERT_TRUE(desktop_->Click(static_cast<uint>(desktop_->Calls().size())));
  EXPECT_TRUE(WaitUntil([&] { return window_->isActiveWindow(); }));
}

TEST_F(WindowNotifications, ThePanelsSwitchesAreSavedByClicksAndShared) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_EQ(Cli({"notify", "off", "upload"}).exit_code, 0);  // changed by the other face
  auto* panel = Find("notify_panel");
  ASSERT_FALSE(panel->isVisible());
  Click(Find("notify_button"));
  ASSERT_TRUE(panel->isVisible());
  EXPECT_FALSE(Find<QCheckBox>("notify_switch_upload")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("notify_switch_serial_refused")->isChecked());
  auto* restart = Find<QCheckBox>("notify_switch_restart");
  ASSERT_TRUE(restart->isChecked());
  ClickSwitch(restart);
  EXPECT_FALSE(restart->isChecked());
  ClickSwitch(Find<QCheckBox>("notify_switch_upload"));
  Click(Find("notify_panel_close"));
  EXPECT_FALSE(panel->isVisible());

  const test::CliRun shown = Cli({"notify", "show", "--json"});
  const QJsonObject switches =
      QJsonDocument::fromJson(shown.out.toUtf8()).object()["switches"].toObject();
  EXPECT_FALSE(switches["restart"].toBool());
  EXPECT_TRUE(switches["upload"].toBool());

  // With restarts switched off, a restart while the window is not active tells nothing.
  const int calls_before = desktop_->Calls().size();
  QWidget elsewhere;
  ASSERT_NO_FATAL_FAILURE(Activate(&elsewhere));
  now_ += 600;
  ASSERT_NO_FATAL_FAILURE(RestartByClicks("res_conn_server_ok"));
  EXPECT_EQ(desktop_->Calls().size(), calls_before);
  EXPECT_TRUE(sink_.Messages().isEmpty());
}

TEST_F(WindowNotifications, AFailingWebhookChangesNoVerdictAndIsNamedOnce) {
  WebhookSink refusing(cli_home_.path(), 500);
  ASSERT_TRUE(refusing.started());
  ASSERT_NO_FATAL_FAILURE(SetWebhook(refusing.url()));
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  QWidget elsewhere;
  ASSERT_NO_FATAL_FAILURE(Activate(&elsewhere));
  const QString named = "The notification webhook failed: the webhook answered HTTP 500.";
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    now_ += 600;
    auto* toast = Find<QLabel>("floating_text");
    ASSERT_NO_FATAL_FAILURE(RestartByClicks("res_conn_server_ok"));  // the verdict as ever
    ASSERT_TRUE(refusing.WaitForMessages(restart + 1));
    test::SettleTasks();
    if (restart == 0) {
      EXPECT_TRUE(WaitUntil([&] { return toast->text() == named; }));
    } else {
      EXPECT_NE(toast->text(), named);
    }
  }
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 2);
}

}  // namespace
}  // namespace quillet
