// The real main window, offscreen, against the local supplier emulator: login, the server load,
// the restart with its confirmation and cool-down, the count-down, the toast, the language switch
// (also as the host simulator publishes it) and closing while a request runs.
#include "gui/main_window.h"
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/toolkit/shadow_window.h"
#include "gui/toolkit/skin_controls.h"
#include "gui/toolkit/window_rules.h"
#include "platform/host_link/host_link_names.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"
#include "support/bounded_wait.h"
#include "support/logged_in_window.h"
#include "support/process_line.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <semaphore.h>
#include <sys/mman.h>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

using test::WaitUntil;

// Fixture for every TEST_F below: each test gets its own supplier emulator, its own restart record
// folder and a fresh main window pointed at that emulator, with a clock and timings the test
// controls.
class MainWindowTest : public ::testing::Test {
 protected:
  // The application must exist before any widget, and the service has to point at the emulator
  // before the window is built so that its requests go there; a failed emulator start stops the
  // test before a window is made.
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::PointServiceAt(emulator_);
    window_ = MakeWindow(MainWindow::Options{});
  }

  // Builds, creates and shows a window with the test's clock, record file and short timings;
  // complete_build=false leaves the overlays' contents unbuilt, as before a first paint.
  std::unique_ptr<MainWindow> MakeWindow(MainWindow::Options options, bool complete_build = true) {
    // Only a given host turns the host link on, so the default options never link to a host.
    options.base.link_to_host = options.base.host.has_value();
    // The window reads the time through this lambda, so a test that adds to now_ moves the
    // window's clock without waiting, e.g. to step through the restart cool-down.
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = restart_record_.filePath(QStringLiteral("last-restart"));
    // A 30 ms tick and a 300 ms toast keep the count-down and toast tests to fractions of a
    // second.
    options.count_down_tick_ms = 30;
    options.toast_duration_ms = 300;
    auto window = std::make_unique<MainWindow>(options);
    EXPECT_TRUE(window->Create());
    window->show();
    // Without this call the window keeps the overlays' contents for after its first paint; most
    // tests want them at once.
    if (complete_build) window->CompleteBuild();
    return window;
  }

  // Looks a control up by object name under the current window_, so it follows a window that a
  // test replaces.
  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  QString Text(const char* name) const { return test::ControlText(window_.get(), name); }

  // A real mouse click at the control's centre: the overlays above it take it first.
  void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }
  // Index 0 is the login page and 1 the server page, as the login tests show.
  int Page() const { return Find<QStackedWidget>("content_tab")->currentIndex(); }

  void TypeSerial(const QString& serial) {
    auto* edit = Find<QLineEdit>("token_edit");
    edit->clear();
    QTest::keyClicks(edit, serial);
  }

  void LogIn() { test::LogIn(window_.get(), emulator_.serial()); }

  // Waits until the toast is both visible and shows exactly `text`; a different or hidden toast
  // keeps it waiting.
  bool ToastShows(const QString& text) {
    return WaitUntil([&] {
      auto* toast = Find<QLabel>("floating_text");
      return toast->isVisible() && toast->text() == text;
    });
  }

  // Counts the emulator's journal entries for one endpoint, so tests can prove a request was or
  // was not sent.
  int CountRequests(const QString& endpoint) const {
    int count = 0;
    for (const auto& entry : emulator_.Journal())
      if (entry.endpoint == endpoint) ++count;
    return count;
  }

  SupplierEmulator emulator_;
  // A fixed starting second; the window's time changes only when a test adds to this value.
  qint64 now_ = 1'700'000'000;
  QTemporaryDir restart_record_;  // this test's own record of the last restart
  std::unique_ptr<MainWindow> window_;
};

// Starting state: login page, fixed size and texts, every overlay hidden and the login button tied
// to whether the field has any text.
TEST_F(MainWindowTest, StartsOnTheLoginPageWithLoginFollowingTheField) {
  EXPECT_EQ(Page(), 0);
  // 596 is also the width the toast test centres against.
  EXPECT_EQ(window_->size(), QSize(596, 700));
  EXPECT_EQ(window_->windowTitle(), "MainWindow");
  auto* login = Find<QAbstractButton>("confirm_button");
  EXPECT_EQ(login->text(), "Login");
  EXPECT_EQ(Find<QLineEdit>("token_edit")->placeholderText(),
            "Please enter the authorization serial number.");
  EXPECT_EQ(Find<QLineEdit>("token_edit")->maxLength(), 200);
  EXPECT_FALSE(login->isEnabled());
  for (const char* overlay :
       {"loading_layout_v", "common_loading", "floating_text", "popwarning_layout",
        "save_setting_host", "choose_local_path_host", "save_empty_host", "rollback_host"})
    EXPECT_FALSE(Find(overlay)->isVisible()) << overlay;
  EXPECT_TRUE(Find("closebtn")->isVisible());

  TypeSerial("a");
  EXPECT_TRUE(login->isEnabled());
  QTest::keyClick(Find<QLineEdit>("token_edit"), Qt::Key_Backspace);
  EXPECT_FALSE(login->isEnabled());
  // Spaces alone count as text: the button enables on any non-empty field, with no trimming.
  TypeSerial("   ");
  EXPECT_TRUE(login->isEnabled());
}

// A good serial leads to exactly one verification and one load reading, each carrying the serial
// in its Token header.
TEST_F(MainWindowTest, SuccessfulLoginShowsTheServerPageAndReadsTheLoadOnce) {
  emulator_.SetMemoryPercent(45);
  TypeSerial(emulator_.serial());
  // Enter in the serial field logs in like the button.
  QTest::keyClick(Find<QLineEdit>("token_edit"), Qt::Key_Return);
  EXPECT_TRUE(Find("loading_layout_v")->isVisible());
  EXPECT_FALSE(Find("token_edit")->isEnabled());
  // 45 lies in the low band, which runs up to 60 in the load cases below.
  ASSERT_TRUE(WaitUntil([&] { return Text("server_status_label") == "Server load low 45%"; }));
  EXPECT_EQ(Page(), 1);
  EXPECT_FALSE(Find("loading_layout_v")->isVisible());
  EXPECT_EQ(Text("refresh_memory_button"), "Refresh");

  const auto journal = emulator_.Journal();
  // Exactly two entries, so the load is read once and nothing is sent again after the page switch.
  ASSERT_EQ(journal.size(), 2);
  EXPECT_EQ(journal[0].endpoint, "TokenVerify");
  EXPECT_EQ(journal[1].endpoint, "ServerMemory");
  for (const auto& entry : journal) {
    EXPECT_EQ(entry.Header("Token").value_or(""), emulator_.serial());
    EXPECT_TRUE(entry.violations.isEmpty()) << entry.violations.join("; ").toStdString();
  }
}

// Each fault is checked in turn: a supplier error body shows its own message, and HTML, empty and
// dropped replies all show the general connection text.
TEST_F(MainWindowTest, FailedLoginShowsTheReasonAndKeepsTheSerial) {
  struct Case {
    Fault fault;
    QString shown;
  };
  const QString connection = LanguageText("res_err_server_conn");
  const Case cases[] = {
      {Fault::ErrorCommon(403, "The serial has expired"), "The serial has expired"},
      {Fault::Html(502), connection},
      {Fault::Empty(500), connection},
      {Fault::Drop(), connection},
  };
  for (const Case& c : cases) {
    // The previous toast goes first, so that the next one is this case's.
    ASSERT_TRUE(WaitUntil([&] { return !Find("floating_text")->isVisible(); }));
    // Clears the previous case's fault so only this case's fault is set.
    emulator_.ClearFaults();
    emulator_.SetFault("TokenVerify", c.fault);
    TypeSerial("my-serial 1");
    Click("confirm_button");
    EXPECT_TRUE(ToastShows(c.shown)) << c.shown.toStdString();
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(Find<QLineEdit>("token_edit")->text(), "my-serial 1");
    EXPECT_TRUE(Find("token_edit")->isEnabled());
    EXPECT_TRUE(Find("confirm_button")->isEnabled());
    EXPECT_FALSE(Find("loading_layout_v")->isVisible());
  }
  // No failed login ever goes on to read the load.
  EXPECT_EQ(CountRequests("ServerMemory"), 0);
}

// Drives the status row directly through ShowServerLoad, checking text, colour, tool tip, icon and
// fit at each band's edges.
TEST_F(MainWindowTest, ServerLoadShowsLevelTextAndColour) {
  struct Case {
    int percent;
    const char* text;
    quint32 argb;
  };
  // Band edges: 60 is still low, 61 to 84 moderate, 85 to 100 overloaded, and anything above 100
  // reads as a failure.
  const Case cases[] = {
      {0, "Server load low 0%", 0x4A34D178},
      {60, "Server load low 60%", 0x4A34D178},
      {61, "Server load is moderate 61%", 0x47ED9027},
      {84, "Server load is moderate 84%", 0x47ED9027},
      {85, "The server is overloaded,  'Restart the server immediately' 85%", 0x52FF5B5B},
      {100, "The server is overloaded,  'Restart the server immediately' 100%", 0x52FF5B5B},
      {101, "Failed to obtain server information", 0x52FF5B5B},
      // No load the supplier can report: a failed reading, as in quillet-cli.
      {-5, "Failed to obtain server information", 0x52FF5B5B},
  };
  auto* row = Find<GradientRow>("server_status_row");
  for (const Case& c : cases) {
    window_->ShowServerLoad(c.percent);
    EXPECT_EQ(Text("server_status_label"), c.text) << c.percent;
    EXPECT_EQ(row->bkcolor().rgba(), c.argb) << c.percent;
    EXPECT_EQ(row->bkcolor2(), QColor(0x1B, 0x1A, 0x18, 0x0A));
    auto* label = Find<QLabel>("server_status_label");
    // The label must be wide enough for its longest text, the overloaded one.
    EXPECT_LE(label->sizeHint().width(), label->width()) << "text cut off at " << c.percent;
    EXPECT_EQ(label->toolTip(), c.text);
    const auto* icon = label->findChild<QLabel*>("status_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
  }
}

// An empty but successful reply counts as 0% load, while an error reply shows the failed reading
// on the row.
TEST_F(MainWindowTest, MemoryReplyWithEmptyBodyOrFailureReachesTheStatusRow) {
  LogIn();
  emulator_.SetFault("ServerMemory", Fault::Body(200, ""));
  Click("refresh_memory_button");
  EXPECT_EQ(Text("refresh_memory_button"), "Refreshing");
  EXPECT_FALSE(Find("refresh_memory_button")->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return Find("refresh_memory_button")->isEnabled(); }));
  EXPECT_EQ(Text("server_status_label"), "Server load low 0%");

  emulator_.SetFault("ServerMemory", Fault::ErrorCommon(500, "busy"));
  Click("refresh_memory_button");
  ASSERT_TRUE(WaitUntil([&] { return Find("refresh_memory_button")->isEnabled(); }));
  EXPECT_EQ(Text("server_status_label"), "Failed to obtain server information");
  EXPECT_EQ(Text("refresh_memory_button"), "Refresh");
  EXPECT_FALSE(Find("floating_text")->isVisible());  // the row tells, no toast
}

// Cancel, Esc and the close button each hide the pop-up, and none of them sends a restart.
TEST_F(MainWindowTest, RestartAsksFirstAndCancelSendsNothing) {
  LogIn();
  Click("reboot_btn");
  EXPECT_TRUE(Find("popwarning_layout")->isVisible());
  EXPECT_EQ(Text("ok_button"), "Restart");
  EXPECT_TRUE(Text("warning_text").startsWith("Restarting is expected to take 5-10 minutes"));
  EXPECT_TRUE(Find("ok_button")->isEnabled());  // no count-down for a restart

  Click("cancel_button");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  Click("reboot_btn");
  QTest::keyClick(window_.get(), Qt::Key_Escape);  // Esc cancels too
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  Click("reboot_btn");
  Click("close_warning");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  // Lets queued work finish, so a restart sent late would still reach the journal before the
  // count.
  test::SettleTasks();
  EXPECT_EQ(CountRequests("ServerReboot"), 0);
}

// A refused restart leaves no cool-down; a done restart records the time and blocks a new one
// until the cool-down ends.
TEST_F(MainWindowTest, RestartSuccessStartsTheCooldownAndFailureDoesNot) {
  LogIn();
  emulator_.SetFault("ServerReboot", Fault::ErrorCommon(409, "Server is busy"));
  Click("reboot_btn");
  Click("ok_button");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_FALSE(Find("content_tab")->isEnabled());
  EXPECT_TRUE(Find("loading_layout_v")->isVisible());
  ASSERT_TRUE(ToastShows("Server is busy"));
  EXPECT_TRUE(Find("content_tab")->isEnabled());
  // 0 means no restart on record, so the next click asks again at once.
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);

  emulator_.ClearFaults();
  Click("reboot_btn");
  Click("ok_button");
  ASSERT_TRUE(ToastShows(LanguageText("res_conn_server_ok")));
  // now_ has not moved since the click, so the recorded time equals it exactly.
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);
  // This single reading is the one made at login.
  EXPECT_EQ(CountRequests("ServerMemory"), 1);  // the load is not read again

  // Restart at 1,700,000,000; 180 s later the toast says 1 s is left, so the cool-down here spans
  // 181 s.
  now_ += 180;
  Click("reboot_btn");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_TRUE(ToastShows(LanguageText("res_err_server_starting") +
                         " Server actions are possible again in 1 s."));
  // At 181 s the cool-down has ended and the pop-up opens again.
  now_ += 1;
  Click("reboot_btn");
  EXPECT_TRUE(Find("popwarning_layout")->isVisible());
}

// A login on an unfinished window must build the overlays before it shows the busy strip.
TEST_F(MainWindowTest, ALoginBeforeTheFirstPaintBuildsTheBusyStripFirst) {
  // Shown and not yet painted: the overlays' contents are left for after the first paint.
  window_ = MakeWindow(MainWindow::Options{}, /*complete_build=*/false);
  ASSERT_FALSE(window_->build_complete());
  // FindControl gives null for controls not built yet, unlike the Find helper, which expects them.
  ASSERT_EQ(window_->FindControl(QStringLiteral("loading_text")), nullptr);
  ASSERT_EQ(window_->FindControl(QStringLiteral("ok_button")), nullptr);

  emulator_.SetMemoryPercent(30);
  TypeSerial(emulator_.serial());
  QTest::keyClick(Find<QLineEdit>("token_edit"), Qt::Key_Return);
  // The login itself finished the build, so the strip below has its text.
  EXPECT_TRUE(window_->build_complete());
  EXPECT_TRUE(Find("loading_layout_v")->isVisible());
  EXPECT_EQ(Text("loading_text"), "Processing...");
  ASSERT_TRUE(WaitUntil([&] { return Text("server_status_label") == "Server load low 30%"; }));
  EXPECT_FALSE(Find("loading_layout_v")->isVisible());

  // The pop-up's buttons answer as in a window built at once.
  now_ += 60;
  Click("reboot_btn");
  ASSERT_TRUE(Find("popwarning_layout")->isVisible());
  EXPECT_EQ(Text("ok_button"), "Restart");
  Click("cancel_button");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 0);
}

// Uses short timings from the global config: a 3 s answer first shows the waiting notice and still
// succeeds; a 4 s answer past a 1 s wait ends in the no-answer toast.
TEST_F(MainWindowTest, ALateRestartAnswerIsWaitedForAndTheStripSaysSo) {
  LogIn();
  // Nothing may stop moving for 1 s and the notice comes after 1 s; the restart answers after 3 s.
  AppConfig config = AppConfig::Get();
  config.stall_timeout_seconds = 1;
  config.answer_notice_seconds = 1;
  // 20 s is well beyond the 3 s delay, so this first restart is waited for to its end.
  config.action_answer_wait_seconds = 20;
  AppConfig::Set(config);
  // 3000 ms outlasts the 1 s notice time, so the strip's text changes before the answer arrives.
  emulator_.SetFault("ServerReboot", Fault::Delay(3000));
  Click("reboot_btn");
  Click("ok_button");
  EXPECT_EQ(Text("loading_text"), "Processing...");
  ASSERT_TRUE(WaitUntil(
      [&] { return Text("loading_text") == "Still waiting for the supplier's answer..."; }));
  EXPECT_TRUE(Find("loading_layout_v")->isVisible());
  EXPECT_FALSE(Find("content_tab")->isEnabled());
  ASSERT_TRUE(ToastShows(LanguageText("res_conn_server_ok")));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);
  EXPECT_FALSE(Find("loading_layout_v")->isVisible());
  // Once the answer has come, the strip's text is back to its first wording for the next action.
  EXPECT_EQ(Text("loading_text"), "Processing...");

  // No answer within the action's own wait: a text of its own, and the cool-down all the same,
  // since the supplier had the whole request and may be restarting the server.
  now_ += 181;
  // The wait is now 1 s against a 4 s delay, so the window gives up first.
  config.action_answer_wait_seconds = 1;
  AppConfig::Set(config);
  emulator_.SetFault("ServerReboot", Fault::Delay(4000));
  Click("reboot_btn");
  Click("ok_button");
  ASSERT_TRUE(ToastShows(
      "The supplier did not answer in time. The operation may still have been carried out; "
      "please check the server before trying again."));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_TRUE(Find("content_tab")->isEnabled());
}

// Starts a three-second confirmation by hand and records the button text after each tick of the
// window's count-down timer.
TEST_F(MainWindowTest, CountDownRunsFourTicksThenEnablesAndCancelStopsIt) {
  QStringList shown;
  int confirmations = 0;
  auto* ok = Find<QAbstractButton>("ok_button");
  // Connected after the window's own timeout handling, so each recorded text is the one after that
  // tick.
  QObject::connect(&window_->count_down_timer(), &QTimer::timeout, ok,
                   [&] { shown << ok->text(); });
  window_->ShowConfirmation(
      "res_delete_save_warning_text", "res_clean_now", [&] { ++confirmations; }, 3);
  // With a count of 3 the button starts at "(3)"; the ticks then show 2, 1 and 0 and a fourth
  // shows the plain label, four in all.
  EXPECT_EQ(ok->text(), "Clean up now(3)");
  EXPECT_FALSE(ok->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !window_->count_down_timer().isActive(); }));
  EXPECT_EQ(shown,
            (QStringList{"Clean up now(2)", "Clean up now(1)", "Clean up now(0)", "Clean up now"}));
  EXPECT_TRUE(ok->isEnabled());
  ok->click();
  EXPECT_EQ(confirmations, 1);
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());

  window_->ShowConfirmation(
      "res_delete_save_warning_text", "res_clean_now", [] {}, 3);
  Click("cancel_button");
  // Cancel stops the timer at once and leaves the button enabled for the next confirmation.
  EXPECT_FALSE(window_->count_down_timer().isActive());
  EXPECT_TRUE(ok->isEnabled());
}

// Toast width depends on its text, it is centred in the window, its tool tip holds the whole text,
// and it hides itself.
TEST_F(MainWindowTest, ToastIsCentredWithinItsWidthRangeAndHidesItself) {
  struct Case {
    QString text;
    bool widest;
  };
  for (const Case& c : {Case{"ok", false}, Case{QString(400, 'W'), true}}) {
    window_->ShowFloatingText(UserMessage::FromServer(c.text));
    auto* toast = Find<QLabel>("floating_text");
    EXPECT_TRUE(toast->isVisible());
    // A two-letter text gets 294 pixels; 400 wide letters reach the window's full 596.
    EXPECT_EQ(toast->width(), c.widest ? 596 : 294);
    // For the short text (596 - 294) / 2 = 151.
    EXPECT_EQ(toast->x(), (596 - toast->width()) / 2);
    EXPECT_EQ(toast->toolTip(), c.text);
    // A 3000 ms bound, far above the 300 ms duration set in MakeWindow.
    EXPECT_TRUE(WaitUntil([&] { return !toast->isVisible(); }, 3000));
  }
}

// Switching language reloads every shown text; a language without a table reports and shows
// English.
TEST_F(MainWindowTest, LanguageSwitchResolvesEveryTextAgainAndFallsBackToEnglish) {
  window_->UpdateLanguage("zh-cn");
  EXPECT_EQ(window_->language(), "zh-cn");
  const QString chinese_login = Text("confirm_button");
  EXPECT_NE(chinese_login, "Login");
  EXPECT_FALSE(chinese_login.isEmpty());
  window_->UpdateLanguage("fr");  // no French table: English
  EXPECT_EQ(window_->language(), "en");
  EXPECT_EQ(Text("confirm_button"), "Login");
  // Charset 1 for English, as FontCharsetFor("en") gives below.
  EXPECT_EQ(window_->font_charset(), 1);
}

// Each mode option selects its own page in config_tab: custom is page 3 and hard page 2.
TEST_F(MainWindowTest, SelectingModesSwitchesTheSettingsPage) {
  LogIn();
  auto* pages = Find<QStackedWidget>("config_tab");
  EXPECT_EQ(pages->currentIndex(), 0);
  Click("mode_custom_option");
  EXPECT_EQ(pages->currentIndex(), 3);
  Click("mode_hard_option");
  EXPECT_EQ(pages->currentIndex(), 2);
  EXPECT_TRUE(Find("save_button")->isEnabled());
  Click("save_setting_button");
  EXPECT_TRUE(Find("save_setting_host")->isVisible());
  Click("close_save_setting_host_button");
  EXPECT_FALSE(Find("save_setting_host")->isVisible());
}

// The window is destroyed while a login answer is still delayed by 400 ms.
TEST_F(MainWindowTest, ClosingWhileALoginRunsDropsTheReply) {
  emulator_.SetFault("TokenVerify", Fault::Delay(400));
  TypeSerial(emulator_.serial());
  Click("confirm_button");
  // Deletes the window before the delayed answer can arrive.
  window_.reset();
  test::SettleTasks();
  EXPECT_EQ(CountRequests("TokenVerify"), 1);
  EXPECT_EQ(CountRequests("ServerMemory"), 0);  // the reply found no window and did nothing
}

// Runs the host simulator as a separate process that publishes the host's language over shared
// memory, then checks the window follows each published record.
TEST_F(MainWindowTest, FollowsTheLanguageTheHostPublishes) {
  // The random salt makes the mapping name and ids differ between runs, so tests running side by
  // side do not share objects.
  const quint32 salt = QRandomGenerator::global()->bounded(1000000u);
  ShareMapManger::Options host;
  host.mapping_prefix = QStringLiteral("QuilletWindowTest%1").arg(salt);
  host.record_key = AppConfig::Get().host_record_key.toLatin1();
  host.host_pid = 5000000 + salt;
  host.tool_pid = 6000000 + salt;
  const QStringList base_arguments{"--prefix=" + host.mapping_prefix,
                                   "--key=" + QString::fromLatin1(host.record_key),
                                   "--host-pid=" + QString::number(host.host_pid),
                                   "--target-pid=" + QString::number(host.tool_pid)};
  QProcess simulator;
  // Starts with "zh-cn", serves further records read from its standard input, and stops by itself
  // after 30 s at most.
  simulator.start(HOST_SIMULATOR_PATH, base_arguments + QStringList{"--language=zh-cn", "--no-post",
                                                                    "--serve", "--max-seconds=30"});
  ASSERT_TRUE(simulator.waitForStarted(10000));
  // Goes on only once the simulator has printed its first line.
  ASSERT_TRUE(test::ReadLineBefore(simulator, QDeadlineTimer(10000)));

  MainWindow::Options options;
  options.base.host = host;
  window_ = MakeWindow(options);
  // The host's "zh-cn" is the language name "zh_cn", which has no table: English.
  EXPECT_EQ(window_->language(), "en");
  // Switched to Chinese by hand, the window follows the host's next record: "fr-fr" is the language
  // "fr", which has no table, so the window shows English again.
  window_->UpdateLanguage("zh-cn");
  ASSERT_NE(Text("confirm_button"), "Login");
  // A new argument line on the simulator's input makes it publish a new language record.
  simulator.write("--language=fr-fr\n");
  ASSERT_TRUE(WaitUntil([&] { return Text("confirm_button") == "Login"; }));
  EXPECT_EQ(window_->language(), "en");
  EXPECT_EQ(window_->host_link()->LanguageName(), "fr");

  simulator.closeWriteChannel();
  EXPECT_TRUE(simulator.waitForFinished(10000));
  // POSIX shared memory and semaphore names outlive the processes that made them, so the test
  // removes both.
  shm_unlink(PosixObjectName(HostMappingName(host.mapping_prefix, host.host_pid)).constData());
  sem_unlink(PosixObjectName(HostEventName(host.tool_pid)).constData());
}

// The shadow picks a picture per scale, keeps a 9 px margin around its owner as it moves, shows
// and hides with it, and is destroyed with it.
TEST(ShadowWindow, FollowsItsOwnerWithThePictureForTheScale) {
  test::WindowApplication();
  QWidget owner;
  owner.setGeometry(100, 120, 596, 700);
  auto* shadow = new ShadowWindow(&owner);
  for (const double dpi : {96.0, 144.0, 192.0}) {
    shadow->SetPicture(ShadowPictureName("bgshadw.png", dpi), dpi);
    EXPECT_TRUE(shadow->has_picture()) << shadow->picture_name().toStdString();
  }
  // The last scale set was 192, which takes the @200 picture.
  EXPECT_EQ(shadow->picture_name(), "bgshadw@200.png");
  owner.show();
  EXPECT_TRUE(shadow->isVisible());
  EXPECT_EQ(shadow->geometry(), owner.geometry().adjusted(-9, -9, 9, 9));
  owner.move(300, 40);
  EXPECT_EQ(shadow->geometry(), owner.geometry().adjusted(-9, -9, 9, 9));
  owner.hide();
  EXPECT_FALSE(shadow->isVisible());
  // QPointer turns null once the object it watches is deleted, which is how the follower's end is
  // seen.
  QPointer<ShadowWindow> watch(shadow);
  {
    QWidget* doomed = new QWidget;
    auto* follower = new ShadowWindow(doomed);
    watch = follower;
    delete doomed;
  }
  // Runs pending deferred deletions so that a follower removed that way is gone before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());  // goes with its owner
}

TEST(WindowRules, DpiCapShadowPictureAndCharsets) {
  // 240 is capped at 192, while 144 passes unchanged.
  EXPECT_EQ(CapDpi(240), 192);
  EXPECT_EQ(CapDpi(144), 144);
  // 96 keeps the plain name, 144 takes @150 and anything capped at 192 takes @200; an svg name
  // never changes.
  EXPECT_EQ(ShadowPictureName("bgshadw.png", 96), "bgshadw.png");
  EXPECT_EQ(ShadowPictureName("bgshadw.png", 144), "bgshadw@150.png");
  EXPECT_EQ(ShadowPictureName("bgshadw.png", 240), "bgshadw@200.png");
  EXPECT_EQ(ShadowPictureName("shadow.svg", 144), "shadow.svg");
  // A region suffix such as "de-de" maps like its base language, and both "en" and "zh_cn" map to
  // 1.
  const std::pair<const char*, int> charsets[] = {{"ar", 178},    {"arabic", 178}, {"fr", 238},
                                                  {"de-de", 238}, {"it", 238},     {"ja", 128},
                                                  {"ru", 204},    {"en", 1},       {"zh_cn", 1}};
  for (const auto& [language, charset] : charsets)
    EXPECT_EQ(FontCharsetFor(language), charset) << language;
  // The numeric argument picks the fallback: 3 gives "en" and 0 gives "zh-cn".
  EXPECT_EQ(FallbackLanguage(3), "en");
  EXPECT_EQ(FallbackLanguage(0), "zh-cn");
}

}  // namespace
}  // namespace quillet
