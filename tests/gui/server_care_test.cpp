// The real window's remembered serial against a real Secret Service (a private D-Bus session with
// gnome-keyring, shared by the tests of this program): the login field filled masked at start,
// Enter logs in, "Forget this serial" removes it, a checked login stores it and quillet-cli then
// uses it; a restart in the window closes quillet-cli's restarts through the shared cool-down.
// Offscreen, against the supplier emulator; quillet-cli as a real process. UI (test) thread.
#include "gui/main_window.h"
#include "support/cli_run.h"
#include "support/secret_service.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace quillet {
namespace {

using test::CliRun;
using test::SecretService;
using test::SupplierEmulator;
using test::WaitUntil;

// Files under `folder` whose bytes hold `secret`.
QStringList FilesHolding(const QString& folder, const QString& secret) {
  // Hidden and System widen the walk to dot files and special entries, and Subdirectories descends
  // the whole tree, so a serial inside a hidden config folder is still found.
  QStringList holding;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    // A file that cannot be opened counts as not holding the serial; the serial is matched as
    // UTF-8 bytes anywhere in the content.
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
      holding << file.fileName();
  }
  return holding;
}

// One Secret Service is shared by the whole suite through the static pointers, while each test
// gets its own quillet-cli home, restart-record folder, emulator and clock value.
class WindowServerCare : public ::testing::Test {
 protected:
  // A failed start is not fatal here: each SetUp asserts started() and prints error().
  static void SetUpTestSuite() {
    store_folder_ = new QTemporaryDir();
    store_ = new SecretService(store_folder_->path());
    if (store_->started()) store_->UseInThisProcess();
  }
  static void TearDownTestSuite() {
    // The service is deleted before the folder it was started in.
    delete store_;
    delete store_folder_;
  }

  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(store_->started()) << store_->error().toStdString();
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::PointServiceAt(emulator_);
    // The store outlives each test, so every test first empties it through quillet-cli's logout,
    // passing no serial.
    ASSERT_EQ(Cli({"logout"}, false).exit_code, 0);  // each test starts with nothing remembered
  }

  void TearDown() override {
    // The window goes first, so the scan below covers what it leaves after closing.
    window_.reset();
    // Every file the window and quillet-cli wrote for this test: no serial in any.
    // (The temporary folder holds the emulator's journal, which has the serial by design.)
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      EXPECT_EQ(FilesHolding(qEnvironmentVariable(variable), emulator_.serial()), QStringList())
          << variable;
    }
    EXPECT_EQ(FilesHolding(cli_home_.path(), emulator_.serial()), QStringList());
  }

  // with_serial false hands quillet-cli an empty serial, so any serial it uses must come from the
  // store, whose settings AddTo adds to the environment.
  CliRun Cli(const QStringList& arguments, bool with_serial) {
    QProcessEnvironment environment =
        test::CliEnvironment(cli_home_.path(), with_serial ? emulator_.serial() : QString());
    store_->AddTo(&environment);
    return test::RunCli(QStringLiteral(QUILLET_CLI_PATH),
                        QStringList{"--api-base-url=" + emulator_.base_url()} + arguments,
                        environment);
  }

  // An empty clock falls back to the fixed now_, and an empty path to a file in record_dir_, apart
  // from quillet-cli's home; short tick and toast times keep the waits brief.
  void OpenWindow(RestartCooldown::Clock clock = {}, QString record = {}) {
    MainWindow::Options options;
    options.wall_clock = clock ? clock : [this] { return now_; };
    options.restart_record_file =
        record.isEmpty() ? record_dir_.filePath(QStringLiteral("last-restart")) : record;
    options.count_down_tick_ms = 30;
    options.toast_duration_ms = 300;
    // Assigning a new window destroys the earlier one, which is how a test simulates the next
    // start.
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  int Page() const { return Find<QStackedWidget>("content_tab")->currentIndex(); }

  // The result is meant for an ASSERT: false means the toast never showed this exact text.
  bool ToastShows(const QString& text) {
    return WaitUntil([&] {
      auto* toast = Find<QLabel>("floating_text");
      return toast->isVisible() && toast->text() == text;
    });
  }

  static QTemporaryDir* store_folder_;
  static SecretService* store_;
  QTemporaryDir cli_home_;
  QTemporaryDir record_dir_;
  SupplierEmulator emulator_;
  // The default clock's seconds; nothing in these tests advances it.
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<MainWindow> window_;
};

// Null until SetUpTestSuite creates them.
QTemporaryDir* WindowServerCare::store_folder_ = nullptr;
SecretService* WindowServerCare::store_ = nullptr;

TEST_F(WindowServerCare, RememberedSerialFillsTheFieldMaskedAndCanBeForgotten) {
  // The serial is stored by quillet-cli, so the window can only find it in the shared store.
  ASSERT_EQ(Cli({"login", "--remember"}, true).exit_code, 0);
  OpenWindow();
  auto* field = Find<QLineEdit>("token_edit");
  // The field is filled after start, so the test waits for it instead of checking at once.
  ASSERT_TRUE(WaitUntil([&] { return field->text() == emulator_.serial(); }));
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  // In Password mode displayText is the mask, so the serial itself is not on screen.
  EXPECT_NE(field->displayText(), emulator_.serial());
  auto* check = Find<QAbstractButton>("remember_serial_check");
  EXPECT_TRUE(check->isEnabled());
  EXPECT_TRUE(check->isChecked());
  EXPECT_TRUE(Find<QAbstractButton>("confirm_button")->isEnabled());

  // Only Enter is needed.
  QTest::keyClick(field, Qt::Key_Return);
  // Page 1 is the page a login leads to.
  ASSERT_TRUE(WaitUntil([&] { return Page() == 1; }));
  auto* forget = Find<QAbstractButton>("forget_serial_button");
  EXPECT_TRUE(forget->isVisible());
  forget->click();
  ASSERT_TRUE(ToastShows("The serial is no longer remembered on this computer."));
  EXPECT_FALSE(forget->isVisible());
  const CliRun status = Cli({"status"}, false);
  // With the serial forgotten and none passed, status exits with 2, the code the second test also
  // reads as nothing remembered.
  EXPECT_EQ(status.exit_code, 2) << status.out.toStdString();

  // The next start finds nothing to fill.
  OpenWindow();
  // The check box becomes enabled once start-up has finished its lookup; only then does an empty
  // field prove nothing was found.
  ASSERT_TRUE(WaitUntil([&] { return Find("remember_serial_check")->isEnabled(); }));
  EXPECT_TRUE(Find<QLineEdit>("token_edit")->text().isEmpty());
  EXPECT_FALSE(Find<QAbstractButton>("remember_serial_check")->isChecked());
}

TEST_F(WindowServerCare, OnlyACheckedLoginStoresTheSerial) {
  OpenWindow();
  auto* check = Find<QAbstractButton>("remember_serial_check");
  ASSERT_TRUE(WaitUntil([&] { return check->isEnabled(); }));
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(check->toolTip().isEmpty());
  auto* field = Find<QLineEdit>("token_edit");
  QTest::keyClicks(field, emulator_.serial());
  // A typed serial stays readable: only a remembered one filled in at start is masked.
  EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
  Find<QAbstractButton>("confirm_button")->click();
  ASSERT_TRUE(WaitUntil([&] { return Page() == 1; }));
  // Pending work runs first, so a late write to the store would still be caught by the checks
  // below.
  test::SettleTasks();
  EXPECT_FALSE(Find("forget_serial_button")->isVisible());
  EXPECT_EQ(Cli({"status"}, false).exit_code, 2);

  OpenWindow();
  check = Find<QAbstractButton>("remember_serial_check");
  ASSERT_TRUE(WaitUntil([&] { return check->isEnabled(); }));
  field = Find<QLineEdit>("token_edit");
  QTest::keyClicks(field, emulator_.serial());
  // The box starts unchecked on this start, so the click checks it.
  check->click();
  Find<QAbstractButton>("confirm_button")->click();
  // The Forget button appears only once the serial is remembered, so it marks the store write.
  ASSERT_TRUE(WaitUntil([&] { return Page() == 1 && Find("forget_serial_button")->isVisible(); }));
  const CliRun status = Cli({"status"}, false);
  EXPECT_EQ(status.exit_code, 0) << status.err.toStdString();
  // Exit code 0 here depends on the serial found in the store, since none was passed.
  EXPECT_EQ(status.out, "Server load low 45%\n");
}

TEST_F(WindowServerCare, ARestartInTheWindowRefusesQuilletCliRestartRightAfter) {
  // The window on the system clock and the state folder quillet-cli reads.
  OpenWindow([] { return QDateTime::currentSecsSinceEpoch(); },
             QDir(cli_home_.path()).filePath("state/quillet/last-restart"));
  // This window's record file is the one quillet-cli reads, so the two share a cool-down.
  QTest::keyClicks(Find<QLineEdit>("token_edit"), emulator_.serial());
  Find<QAbstractButton>("confirm_button")->click();
  ASSERT_TRUE(WaitUntil([&] { return Page() == 1; }));
  Find<QAbstractButton>("reboot_btn")->click();
  Find<QAbstractButton>("ok_button")->click();
  ASSERT_TRUE(ToastShows("Server restart successful. Please try to reconnect in 5-10 minutes."));
  // The emulator counts exactly one reboot from the window.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);

  // quillet-cli gets the serial directly, so only the shared cool-down record can refuse the
  // restart.
  const CliRun restart = Cli({"restart", "--yes"}, true);
  EXPECT_EQ(restart.exit_code, 1);
  const QStringList said = restart.err.trimmed().split('\n');
  ASSERT_EQ(said.size(), 2) << restart.err.toStdString();
  EXPECT_EQ(said[0], "The server is currently restarting. Please try again in 5-10 minutes.");
  // The time left depends on the real clock, so only the start of the line is compared.
  EXPECT_TRUE(said[1].startsWith("Server actions are possible again in ")) << said[1].toStdString();
  // Still one reboot: the refused restart never reached the emulator.
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);
}

}  // namespace
}  // namespace quillet
