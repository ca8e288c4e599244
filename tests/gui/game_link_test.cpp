// The server page's game link in the real window, offscreen, driven by mouse clicks and key
// presses, against both real emulators on 127.0.0.1: linking with a typed password (never shown,
// never written), the refusal of a wrong password, the status and player list and their timed
// refresh that pauses while the window is hidden, and the restart that warns the players and
// saves first: its order on the wire, a failed save that stops it, a link down at its start said
// under its outcome, and its Cancel. The game's seconds are shortened through the config's
// game/second_ms, never waited for in full. UI (test) thread.
#include "gui/features/game_link_panel.h"
#include "gui/main_window.h"
#include "skin/language_table.h"
#include "support/game_api_emulator.h"
#include "support/logged_in_window.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace quillet {
namespace {

using test::Fault;
using test::GameApiEmulator;
using test::SupplierEmulator;
using test::WaitUntil;

constexpr char kPassword[] = "Gm-93kQ-secret";
constexpr int kSecondMs = 4;

// Files under `folder` whose bytes hold `secret`.
QStringList FilesHolding(const QString& folder, const QString& secret) {
  QStringList holding;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
      holding << file.fileName();
  }
  return holding;
}

class WindowGameLink : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(supplier_.started()) << supplier_.error().toStdString();
    ASSERT_TRUE(game_.started()) << game_.error().toStdString();
    ASSERT_TRUE(game_.SetPassword(kPassword));
    ASSERT_TRUE(game_.SetState({{"maxplayernum", 32}, {"days", 12}, {"version", "v0.6.1"}}));
    ASSERT_TRUE(game_.Join("Ann", "steam_76561198000000001", 14));
    ASSERT_TRUE(game_.Loaded("steam_76561198000000001"));
    test::PointServiceAt(supplier_);
    AppConfig config = AppConfig::Get();
    config.game_second_ms = kSecondMs;
    AppConfig::Set(config);
    // Each test has a home and XDG folders of its own, without a link or a local settings file:
    // tests of this program may run side by side.
    ASSERT_TRUE(own_folders_.isValid());
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const QString folder = own_folders_.filePath(QString::fromLatin1(variable));
      ASSERT_TRUE(QDir().mkpath(folder));
      qputenv(variable, folder.toUtf8());
    }
  }

  void TearDown() override {
    window_.reset();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
      EXPECT_EQ(FilesHolding(qEnvironmentVariable(variable), kPassword), QStringList()) << variable;
  }

  void OpenAndLogIn() {
    MainWindow::Options options;
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = record_dir_.filePath(QStringLiteral("last-restart"));
    options.count_down_tick_ms = 30;
    options.toast_duration_ms = 300;
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
    ASSERT_NO_FATAL_FAILURE(test::LogIn(window_.get(), supplier_.serial()));
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  void Click(QWidget* control) {
    ASSERT_TRUE(control && control->isVisible()) << control->objectName().toStdString();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
  }

  void Type(const char* field, const QString& text) {
    auto* edit = Find<QLineEdit>(field);
    ASSERT_NO_FATAL_FAILURE(Click(edit));
    QTest::keyClicks(edit, text);
  }

  // Opens the panel, types the address and `password`, clicks Link.
  void LinkByTyping(const QString& password) {
    ASSERT_NO_FATAL_FAILURE(Click(Find("game_link_button")));
    ASSERT_TRUE(WaitUntil([&] { return Find("game_address_edit")->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(Type("game_address_edit", game_.address()));
    ASSERT_NO_FATAL_FAILURE(Type("game_password_edit", password));
    ASSERT_NO_FATAL_FAILURE(Click(Find("game_link_confirm")));
  }

  void LinkAndRead() {
    ASSERT_NO_FATAL_FAILURE(LinkByTyping(kPassword));
    ASSERT_TRUE(WaitUntil([&] {
      return ControlText(window_.get(), "game_status_text").contains("v0.6.1");
    })) << ControlText(window_.get(), "game_link_error").toStdString();
  }

  QString ControlText(QWidget* window, const char* name) const {
    return test::ControlText(window, name);
  }
  QString Shown(const char* name) const { return ControlText(window_.get(), name); }

  int Reboots() const { return supplier_.State().value("reboots").toInt(); }

  QStringList Announcements() const {
    QStringList texts;
    for (const auto& value : game_.State().value("announcements").toArray())
      texts << value.toString();
    return texts;
  }

  // Clicks Restart and confirms, leaving the warned restart's choice as it is offered (checked)
  // or unchecking it first.
  void RestartByClicks(bool warned) {
    ASSERT_NO_FATAL_FAILURE(Click(Find("reboot_btn")));
    ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isVisible(); }));
    auto* check = Find<QCheckBox>("game_warn_check");
    ASSERT_TRUE(check->isVisible());
    EXPECT_TRUE(check->isChecked());
    if (!warned) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
    ASSERT_EQ(check->isChecked(), warned);
    ASSERT_NO_FATAL_FAILURE(Click(Find("ok_button")));
  }

  // The supplier's requests to `endpoint`, in the order received.
  int SupplierCalls(const char* endpoint) const {
    int count = 0;
    for (const auto& entry : supplier_.Journal())
      if (entry.endpoint == QLatin1String(endpoint)) ++count;
    return count;
  }

  // The confirmation shows who is online and the checked "save the world first"; then confirmed
  // by a click once its count-down has ended.
  void ConfirmOfferingSaveFirst() {
    ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isVisible(); }));
    EXPECT_EQ(Shown("game_save_online"), "Players online now: 1");
    EXPECT_TRUE(Find("game_save_online")->isVisible());
    auto* check = Find<QCheckBox>("game_save_first_check");
    ASSERT_TRUE(check->isVisible());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->text(), "Save the world first");
    ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(Click(Find("ok_button")));
  }

  // Opens the rollback page, chooses the first save and clicks on to the warning.
  void ChooseRollback() {
    ASSERT_TRUE(supplier_.SetSaves({{"world 2026-12-01", "k3Vx9a"}}));
    ASSERT_NO_FATAL_FAILURE(Click(Find("save_setting_button")));
    ASSERT_NO_FATAL_FAILURE(Click(Find("restore_remote_btn")));
    ASSERT_TRUE(WaitUntil([&] { return Find("rollback_host")->isVisible(); }));
    auto* list = Find<QScrollArea>("rollback_item_host")->widget();
    const auto options = list->findChildren<QRadioButton*>();
    ASSERT_EQ(options.size(), 1);
    QTest::mouseClick(options[0], Qt::LeftButton, {}, QPoint(8, options[0]->height() / 2));
    ASSERT_NO_FATAL_FAILURE(Click(Find("choose_roolback_button")));
  }

  QTemporaryDir own_folders_;
  QTemporaryDir record_dir_;
  SupplierEmulator supplier_;
  GameApiEmulator game_;
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(WindowGameLink, TypedPasswordLinksShowsWhoIsOnlineAndIsNeverShownOrKept) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  EXPECT_EQ(Shown("game_link_button"), LanguageText("res_game_link"));
  ASSERT_NO_FATAL_FAILURE(LinkByTyping(kPassword));
  auto* password = Find<QLineEdit>("game_password_edit");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  ASSERT_TRUE(WaitUntil([&] { return Shown("game_status_text").contains("v0.6.1"); }))
      << Shown("game_link_error").toStdString();
  EXPECT_TRUE(Shown("game_status_text").contains("1/32"))
      << Shown("game_status_text").toStdString();
  EXPECT_TRUE(Shown("game_status_text").contains("12")) << Shown("game_status_text").toStdString();
  EXPECT_TRUE(Shown("game_players_text").startsWith("Ann"))
      << Shown("game_players_text").toStdString();
  EXPECT_TRUE(Shown("game_players_text").contains("Steam"));
  EXPECT_TRUE(Shown("game_link_button").contains("1/32"));
  // The typed password went into the Authorization header only: every call was let in.
  for (const auto& entry : game_.Journal())
    EXPECT_TRUE(entry.authorized) << entry.endpoint.toStdString();
  // The link keeps the address; the password is in no file and on no control.
  QFile link(QDir(qEnvironmentVariable("XDG_STATE_HOME")).filePath("quillet/game-link.json"));
  ASSERT_TRUE(link.open(QIODevice::ReadOnly));
  EXPECT_TRUE(link.readAll().contains(QByteArray::number(game_.port())));
  for (QLineEdit* edit : window_->findChildren<QLineEdit*>())
    EXPECT_FALSE(edit->text().contains(kPassword)) << edit->objectName().toStdString();
  for (QLabel* label : window_->findChildren<QLabel*>())
    EXPECT_FALSE(label->text().contains(kPassword)) << label->objectName().toStdString();

  // Unlink forgets the address: the file is gone and the form asks again.
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_unlink_button")));
  EXPECT_FALSE(link.exists());
  EXPECT_TRUE(Find("game_address_edit")->isVisible());
  EXPECT_EQ(Shown("game_link_button"), LanguageText("res_game_link"));
}

TEST_F(WindowGameLink, AWrongPasswordIsRefusedAndNothingIsLinked) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkByTyping("not-the-password"));
  ASSERT_TRUE(WaitUntil([&] { return !Shown("game_link_error").isEmpty(); }));
  EXPECT_TRUE(Shown("game_link_error").contains("refused the password (401)"))
      << Shown("game_link_error").toStdString();
  EXPECT_FALSE(QFile::exists(
      QDir(qEnvironmentVariable("XDG_STATE_HOME")).filePath("quillet/game-link.json")));
  EXPECT_TRUE(Find("game_address_edit")->isVisible());
}

TEST_F(WindowGameLink, TheReadingRefreshesWhileThePageShowsAndPausesWhileHidden) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  // Closing the panel does not stop the refresh: the link's summary on the page keeps up.
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  ASSERT_TRUE(game_.Join("Bo", "ps5_0042", 3));
  ASSERT_TRUE(WaitUntil([&] { return Shown("game_link_button").contains("2/32"); }))
      << Shown("game_link_button").toStdString();
  EXPECT_TRUE(Shown("game_players_text").contains("Bo  joining (still loading)"))
      << Shown("game_players_text").toStdString();

  auto* panel = window_->findChild<GameLinkPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->refreshing());
  window_->hide();
  EXPECT_FALSE(panel->refreshing());
  test::SettleTasks();
  const int readings = game_.EndpointsCalled(false).count("metrics");
  ASSERT_TRUE(game_.Leave("ps5_0042"));
  test::SettleTasks();
  EXPECT_EQ(game_.EndpointsCalled(false).count("metrics"), readings);
  EXPECT_TRUE(Shown("game_link_button").contains("2/32"));

  window_->show();
  ASSERT_TRUE(WaitUntil([&] { return Shown("game_link_button").contains("1/32"); }))
      << Shown("game_link_button").toStdString();
}

TEST_F(WindowGameLink, AWarnedRestartAnnouncesSavesThenRestarts) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  ASSERT_NO_FATAL_FAILURE(RestartByClicks(true));
  EXPECT_TRUE(Find("game_countdown_bar")->isVisible());
  EXPECT_TRUE(Find("game_countdown_cancel")->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return Reboots() == 1; }, 20000));
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce", "announce", "save"}));
  EXPECT_EQ(Announcements(),
            QStringList({"The server restarts in 1 minute. The world is saved first.",
                         "The server restarts in 30 seconds. The world is saved first.",
                         "The server restarts in 10 seconds. The world is saved first."}));
  ASSERT_TRUE(WaitUntil([&] { return !Find("game_countdown_bar")->isVisible(); }));
}

TEST_F(WindowGameLink, AFailedSaveStopsTheRestartAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  ASSERT_TRUE(game_.SetFault("save", Fault::Body(500, "disk full")));
  ASSERT_NO_FATAL_FAILURE(RestartByClicks(true));
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto* toast = Find<QLabel>("floating_text");
        return toast->isVisible() && toast->text().contains("could not be saved through the game");
      },
      20000));
  test::SettleTasks();
  EXPECT_EQ(game_.EndpointsCalled().last(), "save");
  EXPECT_EQ(Reboots(), 0);
  EXPECT_FALSE(Find("game_countdown_bar")->isVisible());
}

// The link goes down after it was read: the warned restart restarts as before, and the countdown
// and save that could not run are still said under the outcome once the bar has gone.
TEST_F(WindowGameLink, AWarnedRestartWithTheLinkDownSaysWhatCouldNotRun) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  game_.Stop();
  ASSERT_NO_FATAL_FAILURE(RestartByClicks(true));
  ASSERT_TRUE(WaitUntil([&] { return Reboots() == 1; }, 20000));
  QStringList lines;
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto* toast = Find<QLabel>("floating_text");
        lines = toast->text().split('\n');
        return toast->isVisible() && lines.size() == 2;
      },
      20000))
      << lines.join('|').toStdString();
  EXPECT_EQ(lines[0], LanguageText("res_conn_server_ok"));
  EXPECT_TRUE(
      lines[1].startsWith("The game link could not be read: no countdown and no save "
                          "through the game; restarting as before. No answer from"))
      << lines[1].toStdString();
  EXPECT_FALSE(Find("game_countdown_bar")->isVisible());
}

TEST_F(WindowGameLink, CancelStopsTheCountdownAndTheNextRestartStillWorks) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  AppConfig config = AppConfig::Get();
  config.game_second_ms = 1000;  // the countdown outlasts the test: only Cancel ends it
  AppConfig::Set(config);
  ASSERT_NO_FATAL_FAILURE(RestartByClicks(true));
  ASSERT_TRUE(WaitUntil([&] { return Announcements().size() == 1; }));
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_countdown_cancel")));
  ASSERT_TRUE(WaitUntil([&] { return !Find("game_countdown_bar")->isVisible(); }));
  test::SettleTasks();
  EXPECT_EQ(Announcements().last(), "Restart cancelled.");
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce"}));
  EXPECT_EQ(Reboots(), 0);

  // The cancel is spent: a plain restart afterwards goes through.
  ASSERT_NO_FATAL_FAILURE(RestartByClicks(false));
  ASSERT_TRUE(WaitUntil([&] { return Reboots() == 1; }, 20000));
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"announce", "announce"}));
}

TEST_F(WindowGameLink, ASettingsPushConfirmedWithSaveFirstSavesTheWorldBeforeSending) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  // The save answers late: a push sent without waiting for it would arrive before it.
  ASSERT_TRUE(game_.SetFault("save", Fault::Delay(300)));
  ASSERT_NO_FATAL_FAILURE(Click(Find("mode_hard_option")));
  ASSERT_NO_FATAL_FAILURE(Click(Find("save_button")));
  ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isVisible(); }));
  EXPECT_TRUE(Find("config_change_list")->isVisible()) << "the change list still shows";
  ASSERT_NO_FATAL_FAILURE(ConfirmOfferingSaveFirst());
  ASSERT_TRUE(WaitUntil([&] { return SupplierCalls("ConfigUpdate") == 1; }, 20000));
  // When the push arrived, the game had already answered the save.
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"save"}));
  EXPECT_EQ(game_.State().value("saves").toInt(), 1);
}

TEST_F(WindowGameLink, AFailedSaveSendsNoRollbackAndSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  ASSERT_TRUE(game_.SetFault("save", Fault::Body(500, "disk full")));
  ASSERT_NO_FATAL_FAILURE(ChooseRollback());
  ASSERT_NO_FATAL_FAILURE(ConfirmOfferingSaveFirst());
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto* toast = Find<QLabel>("floating_text");
        return toast->isVisible() && toast->text().contains(
                                         "could not be saved through the "
                                         "game: nothing was sent");
      },
      20000));
  test::SettleTasks();
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"save"}));
  EXPECT_EQ(SupplierCalls("SavedGameRollback"), 0);
  EXPECT_FALSE(Find("common_loading")->isVisible());
}

TEST_F(WindowGameLink, ARollbackConfirmedWithSaveFirstSavesThenRollsBack) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  ASSERT_NO_FATAL_FAILURE(LinkAndRead());
  ASSERT_NO_FATAL_FAILURE(Click(Find("game_panel_close")));
  ASSERT_TRUE(game_.SetFault("save", Fault::Delay(300)));
  ASSERT_NO_FATAL_FAILURE(ChooseRollback());
  ASSERT_NO_FATAL_FAILURE(ConfirmOfferingSaveFirst());
  ASSERT_TRUE(WaitUntil([&] { return SupplierCalls("SavedGameRollback") == 1; }, 20000));
  EXPECT_EQ(game_.EndpointsCalled(), QStringList({"save"}));
}

TEST_F(WindowGameLink, WithoutALinkTheRollbackIsOfferedNoSaveAndSentAsBefore) {
  ASSERT_NO_FATAL_FAILURE(OpenAndLogIn());
  // No link: no offer, and the rollback goes out as it always did.
  ASSERT_NO_FATAL_FAILURE(ChooseRollback());
  ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isVisible(); }));
  auto* check = window_->findChild<QWidget*>("game_save_first_check");
  EXPECT_TRUE(check == nullptr || !check->isVisible());
  EXPECT_TRUE(Shown("warning_text").contains(LanguageText("res_rollback_warning")));
  ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(Click(Find("ok_button")));
  ASSERT_TRUE(WaitUntil([&] { return SupplierCalls("SavedGameRollback") == 1; }, 20000));
  EXPECT_TRUE(game_.EndpointsCalled().isEmpty());
}

}  // namespace
}  // namespace quillet
