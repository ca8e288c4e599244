// Secrets after whole flows: every quillet-cli command (as a real process) and the window's login,
// load, restart, Custom save, upload, rollback and deletion (the real main window, offscreen)
// against the supplier emulator, with a distinctive serial, server and admin password and save
// ids, in a fresh home with its own XDG and temporary folders and the programs' folder. Then
// every file written there, and everything the CLI printed, is scanned: the serial appears nowhere
// (raw, percent-encoded, base64, hex or UTF-16), the passwords only in the owner-only local
// settings file, the save ids in no log; the parse-error record is there but without the body.
// A second test runs both real programs from one folder and finds each log holding only its own
// program's records.
#include "base/logging.h"
#include "base/ostler_thread.h"
#include "gui/features/save_hub.h"
#include "gui/features/settings_form.h"
#include "gui/features/settings_row.h"
#include "gui/main_window.h"
#include "saves/file_tree.h"
#include "support/bounded_wait.h"
#include "support/cli_run.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace quillet {
namespace {

using test::CliRun;
using test::Fault;
using test::SupplierEmulator;
using testing::SaveFileBytes;

// Characters that change under percent-encoding and base64 alignment, so that each form differs.
const QString kSerial = QStringLiteral("SCAN+7Q3Z/serial=K9W2");
const QString kAdminPassword = QStringLiteral("Adm!n-4471-quokka");
const QString kServerPassword = QStringLiteral("Srv#8812-wombat");
const QString kSaveIds[] = {QStringLiteral("SAVE-ID-93f1c2-alpha"),
                            QStringLiteral("SAVE-ID-5b7d0e-beta")};

const char kLocalSettingsName[] = "VardoPalServerConfig.ini";

// Every form in which a program could write `secret`.
QList<QByteArray> Forms(const QString& secret) {
  const QByteArray raw = secret.toUtf8();
  QList<QByteArray> forms = {raw,
                             QUrl::toPercentEncoding(secret),
                             QUrl::toPercentEncoding(secret).toLower(),
                             raw.toBase64(),
                             raw.toBase64(QByteArray::Base64UrlEncoding),
                             raw.toBase64(QByteArray::OmitTrailingEquals),
                             raw.toHex(),
                             raw.toHex().toUpper()};
  QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
  forms << utf16;
  return forms;
}

// The first form of `secret` that `bytes` holds, or nothing.
std::optional<QByteArray> FoundForm(const QByteArray& bytes, const QString& secret) {
  for (const QByteArray& form : Forms(secret))
    if (bytes.contains(form)) return form;
  return std::nullopt;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

SupplierEmulator::Options EmulatorWithSerial() {
  SupplierEmulator::Options options;
  options.serial = kSerial;
  return options;
}

// A home, XDG folders, a temporary folder and a program folder of their own, fresh for each test,
// so that whatever is in them afterwards was written by the programs during the test. This
// process uses them too (the window runs in it).
class ScannedHome {
 public:
  ScannedHome() {
    for (const char* name : {"home", "config", "state", "cache", "data", "runtime", "tmp", "bin"})
      QDir().mkpath(root_.filePath(name));
    QFile::setPermissions(root_.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<const char*, const char*> variables[] = {{"HOME", "home"},
                                                             {"XDG_CONFIG_HOME", "config"},
                                                             {"XDG_STATE_HOME", "state"},
                                                             {"XDG_CACHE_HOME", "cache"},
                                                             {"XDG_DATA_HOME", "data"},
                                                             {"XDG_RUNTIME_DIR", "runtime"},
                                                             {"TMPDIR", "tmp"}};
    for (const auto& [name, folder] : variables) {
      saved_.append({name, qgetenv(name)});
      qputenv(name, root_.filePath(folder).toUtf8());
    }
  }
  ~ScannedHome() {
    for (const auto& [name, value] : saved_) qputenv(name, value);
  }

  bool valid() const { return root_.isValid(); }
  QString Path(const QString& relative) const { return root_.filePath(relative); }
  // A copy of `program` in the program folder, so that its log beside it lands here.
  QString CopyProgram(const QString& program) const {
    const QString copy = root_.filePath("bin/" + QFileInfo(program).fileName());
    if (!QFileInfo::exists(copy)) QFile::copy(program, copy);
    return copy;
  }
  // Every regular file under the root, links not followed.
  QStringList Files() const {
    QStringList files;
    QDirIterator it(root_.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (!QFileInfo(path).isSymLink()) files << path;
    }
    files.sort();
    return files;
  }
  QString Relative(const QString& path) const { return QDir(root_.path()).relativeFilePath(path); }

 private:
  QTemporaryDir root_;
  QList<std::pair<const char*, QByteArray>> saved_;
};

class SecretScan : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.valid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(emulator_.SetSaves({{"backup 2024-05-01 12:30:00", kSaveIds[0]},
                                    {"autosave_2024_06_02_08_15_00", kSaveIds[1]}}));
    cli_ = home_.CopyProgram(QStringLiteral(QUILLET_CLI_PATH));
    world_ = InstallWorld();
  }

  // Steam in HOME with the dedicated server and one world, found by both programs.
  QString InstallWorld() {
    const QString steam = home_.Path("home/Steam");
    Write("home/.steam/registry.vdf",
          "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
              steam.toUtf8() + "\" } } } } }");
    Write("home/Steam/steamapps/appmanifest_2394010.acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"2394010\"\n\t\"name\"\t\t\"Palworld Dedicated "
          "Server\"\n\t\"installdir\"\t\t\"PalServer\"\n}\n");
    const QString world =
        "home/Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/"
        "0A1B2C3D4E5F60718293A4B5C6D7E8F9";
    Write(world + "/Level.sav", SaveFileBytes(8192, 7));
    Write(world + "/LevelMeta.sav", SaveFileBytes(300, 8));
    Write(world + "/Players/0123456789ABCDEF0123456789ABCDEF.sav", SaveFileBytes(2000, 9));
    return home_.Path(world);
  }

  void Write(const QString& relative, const QByteArray& bytes) {
    const QString path = home_.Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    inputs_ << path;  // the test's own input, not the programs' output
  }

  CliRun Cli(const QStringList& arguments) {
    // Each action comes after the restart cool-down of the one before.
    QFile::remove(home_.Path("state/quillet/last-restart"));
    const CliRun run =
        test::RunCli(cli_, QStringList{"--api-base-url=" + emulator_.base_url()} + arguments,
                     test::CliEnvironment(home_.Path(""), kSerial));
    outputs_ += run.out.toUtf8() + run.err.toUtf8();
    ++cli_runs_;
    return run;
  }

  // Every quillet-cli command, the ones that change something confirmed with --yes.
  void RunEveryCliCommand() {
    const QString game_file = inputs_dir_.filePath("PalWorldSettings.ini");
    {
      QFile file(game_file);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=(ServerName="
                                "\"Scan\",AdminPassword=\"%1\",ServerPassword=\"%2\")\r\n")
                     .arg(kAdminPassword, kServerPassword)
                     .toUtf8());
    }
    const QStringList commands[] = {
        {"login"},
        {"status"},
        {"status", "--json"},
        {"--yes", "restart"},
        {"config", "import", game_file},
        {"config", "show"},
        {"config", "show", "--json"},
        {"config", "diff", "--set", "AdminPassword=" + kAdminPassword + "-new"},
        {"config", "diff", "--json", "--set", "ServerPassword=" + kServerPassword + "-new"},
        {"--yes", "config", "push", "--custom", "--set", "AdminPassword=" + kAdminPassword, "--set",
         "ServerPassword=" + kServerPassword},
        {"--yes", "--json", "config", "push", "--custom"},
        {"--yes", "config", "push", "--preset", "casual"},
        {"saves", "detect"},
        {"saves", "detect", "--json"},
        {"saves", "check", world_},
        {"saves", "pack", world_},
        {"--yes", "saves", "upload", world_},
        {"--yes", "saves", "upload", "--auto"},
        {"saves", "list"},
        {"saves", "list", "--json"},
        {"--yes", "saves", "rollback", "--index", "2"},
        {"--yes", "saves", "delete"},
    };
    for (const QStringList& arguments : commands) {
      const CliRun run = Cli(arguments);
      EXPECT_EQ(run.exit_code, 0) << arguments.join(' ').toStdString() << ": "
                                  << run.err.toStdString();
    }
    // The parse-error record: replies that are not the JSON expected but hold save ids and the
    // world settings with the passwords.
    const QByteArray settings_body =
        QStringLiteral("{\"memory\": [OptionSettings=(AdminPassword=\"%1\",ServerPassword=\"%2\")")
            .arg(kAdminPassword, kServerPassword)
            .toUtf8();
    const QByteArray saves_body = QStringLiteral(
                                      "{\"data\": {\"list\": [{\"saved_game_pwd\": \"%1\"}, "
                                      "{\"saved_game_pwd\": \"%2\"")
                                      .arg(kSaveIds[0], kSaveIds[1])
                                      .toUtf8();
    ASSERT_TRUE(emulator_.SetFault("ServerMemory", Fault::Body(200, settings_body)));
    ASSERT_TRUE(emulator_.SetFault("SavedGameList", Fault::Body(200, saves_body)));
    EXPECT_NE(Cli({"status"}).exit_code, 0);
    EXPECT_NE(Cli({"saves", "list"}).exit_code, 0);
    ASSERT_TRUE(emulator_.ClearFaults());
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }
  QString Text(const char* name) const { return test::ControlText(window_.get(), name); }
  void Click(const char* name) {
    auto* button = Find<QAbstractButton>(name);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  bool ToastShows(const QString& text) {
    return test::WaitUntil(
        [&] { return Find("floating_text")->isVisible() && Text("floating_text") == text; }, 20000);
  }
  void ConfirmAfterCountDown() {
    ASSERT_TRUE(test::WaitUntil([&] { return Find("ok_button")->isEnabled(); }));
    Click("ok_button");
  }
  // The next action comes after the restart cool-down.
  void NextAction() {
    now_ += 3600;
    Find("floating_text")->hide();
  }

  // The window's login, load, restart, Custom save, upload, rollback and deletion.
  void RunWindowFlows() {
    test::WindowApplication();
    test::PointServiceAt(emulator_);
    auto io = std::make_unique<OstlerThreadImpl>(OstlerThread::IO);
    io->Start();
    MainWindow::Options options;
    options.base.link_to_host = false;
    options.wall_clock = [this] { return now_; };
    options.count_down_tick_ms = 20;
    options.toast_duration_ms = 60000;
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();

    // Login and load.
    QTest::keyClicks(Find<QLineEdit>("token_edit"), kSerial);
    Click("confirm_button");
    ASSERT_TRUE(test::WaitUntil([&] {
      return Find<QStackedWidget>("content_tab")->currentIndex() == 1 &&
             !Text("server_status_label").isEmpty() && !Find("loading_layout_v")->isVisible();
    }));
    // Restart.
    Click("reboot_btn");
    Click("ok_button");
    ASSERT_TRUE(ToastShows(LanguageText("res_conn_server_ok")));
    // Custom save with both passwords typed into their rows.
    NextAction();
    Find<QAbstractButton>("mode_custom_option")->click();
    for (const auto& [key, value] : {std::pair{"AdminPassword", kAdminPassword + "-window"},
                                     std::pair{"ServerPassword", kServerPassword + "-window"}}) {
      SettingsRow* row = window_->settings_form()->Row(QString::fromLatin1(key));
      ASSERT_NE(row, nullptr) << key;
      QLineEdit* field = row->value_field();
      field->selectAll();
      QTest::keyClick(field, Qt::Key_Delete);
      QTest::keyClicks(field, value);
    }
    Find<QAbstractButton>("save_button")->click();
    Find<QAbstractButton>("ok_button")->click();
    ASSERT_TRUE(ToastShows(LanguageText("res_update_config_ok")));
    // Upload of the one world found.
    const QString done = LanguageText("res_op_server_success_text");
    NextAction();
    Click("save_setting_button");
    Click("upload_save_btn");
    Click("ok_button");
    ConfirmAfterCountDown();
    Click("auto_detect_button");
    ASSERT_TRUE(ToastShows(done));
    // Rollback to the second save.
    NextAction();
    Click("save_setting_button");
    Click("restore_remote_btn");
    ASSERT_TRUE(test::WaitUntil([&] { return Find("rollback_host")->isVisible(); }));
    auto* choice =
        Find<QScrollArea>("rollback_item_host")->widget()->findChildren<QRadioButton*>().value(1);
    ASSERT_NE(choice, nullptr);
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
    Click("choose_roolback_button");
    ConfirmAfterCountDown();
    ASSERT_TRUE(ToastShows(done));
    // Deletion.
    NextAction();
    Click("save_setting_button");
    Click("clear_remote_btn");
    ConfirmAfterCountDown();
    ASSERT_TRUE(ToastShows(LanguageText("res_delete_save_success")));
    // The parse-error record: a save list that is not JSON but holds the save ids.
    NextAction();
    ASSERT_TRUE(emulator_.SetFault(
        "SavedGameList",
        Fault::Body(200, ("[{\"saved_game_pwd\": \"" + kSaveIds[0] + "\"").toUtf8())));
    Click("save_setting_button");
    Click("restore_remote_btn");
    ASSERT_TRUE(test::WaitUntil([&] { return Find("floating_text")->isVisible(); }));
    ASSERT_TRUE(emulator_.ClearFaults());
    window_.reset();
    io.reset();
  }

  // Made before the scanned home takes over the temporary folder: the emulator's journal and the
  // test's own input files are not the programs' output.
  SupplierEmulator emulator_{EmulatorWithSerial()};
  QTemporaryDir inputs_dir_;
  ScannedHome home_;
  QString cli_;
  QString world_;
  QStringList inputs_;
  QByteArray outputs_;
  int cli_runs_ = 0;
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(SecretScan, SerialNowherePasswordsOnlyInTheLocalSettingsFileNoBodyInTheParseErrorRecord) {
  // The window's records go to its own log in the program folder, as the window program's do.
  ASSERT_FALSE(
      InitLogging(home_.Path(QStringLiteral("bin/") + kWindowLogFileName), home_.Path("state"))
          .isEmpty());
  RunWindowFlows();
  ShutdownLogging();
  ASSERT_FALSE(HasFatalFailure());
  RunEveryCliCommand();
  ASSERT_FALSE(HasFatalFailure());

  // The flows did reach the supplier with the serial and the passwords.
  const QJsonObject state = emulator_.State();
  EXPECT_GE(state.value("reboots").toInt(), 2);
  EXPECT_GE(state.value("config_updates").toInt(), 4);
  EXPECT_GE(state.value("rollbacks").toInt(), 2);
  EXPECT_GE(state.value("deletes").toInt(), 2);
  EXPECT_GE(state.value("uploads").toArray().size(), 3);
  for (const test::JournalEntry& entry : emulator_.Journal())
    EXPECT_EQ(entry.Header("Token").value_or(""), kSerial) << entry.endpoint.toStdString();

  const QString local_file = home_.Path(QStringLiteral("state/quillet/") + kLocalSettingsName);
  const QStringList logs = {home_.Path(QStringLiteral("bin/") + kWindowLogFileName),
                            home_.Path(QStringLiteral("bin/") + kCliLogFileName)};
  const QStringList files = home_.Files();
  QStringList checked;
  for (const QString& path : files) {
    if (inputs_.contains(path)) continue;
    checked << home_.Relative(path);
    const QByteArray bytes = ReadAll(path);
    SCOPED_TRACE(home_.Relative(path).toStdString());
    if (const auto form = FoundForm(bytes, kSerial))
      ADD_FAILURE() << "the serial as " << form->data();
    if (path != local_file) {
      for (const QString& password : {kAdminPassword, kServerPassword})
        if (const auto form = FoundForm(bytes, password))
          ADD_FAILURE() << "a password as " << form->data();
    }
    if (path.endsWith(".log") || path.contains(".log.")) {
      for (const QString& id : kSaveIds)
        if (const auto form = FoundForm(bytes, id))
          ADD_FAILURE() << "a save id as " << form->data();
    }
  }
  if (const auto form = FoundForm(outputs_, kSerial))
    ADD_FAILURE() << "the serial in the CLI's output as " << form->data();
  for (const QString& password : {kAdminPassword, kServerPassword})
    if (const auto form = FoundForm(outputs_, password))
      ADD_FAILURE() << "a password in the CLI's output as " << form->data();

  // The passwords are kept, owner-only, in the one file meant for them.
  const QByteArray local = ReadAll(local_file);
  EXPECT_TRUE(local.contains(("AdminPassword=\"" + kAdminPassword + "\"").toUtf8()));
  EXPECT_TRUE(local.contains(("ServerPassword=\"" + kServerPassword + "\"").toUtf8()));
  EXPECT_EQ(ModeOf(local_file), 0600u);
  EXPECT_EQ(ModeOf(QFileInfo(local_file).path()), 0700u);
  // The CLI shows that they are set, not what they are.
  EXPECT_TRUE(outputs_.contains("AdminPassword=<hidden>"));
  // Both logs hold the parse-error record, each without the body.
  for (const QString& log : logs) {
    SCOPED_TRACE(log.toStdString());
    EXPECT_TRUE(ReadAll(log).contains("Parse json failed")) << "no parse-error record";
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_TRUE(checked.contains(home_.Relative(log)));
  }

  std::printf("files checked (%lld):\n", static_cast<long long>(checked.size()));
  for (const QString& name : checked) std::printf("  %s\n", qPrintable(name));
  std::printf("  and the standard output and error of %d quillet-cli runs\n", cli_runs_);
  RecordProperty("files_checked", checked.join(' ').toStdString());
}

// The process ids of the records in a log ("[pid:tid:time:SEVERITY:file(line)] text").
QSet<qint64> RecordPids(const QByteArray& log) {
  QSet<qint64> pids;
  for (const QByteArray& line : log.split('\n')) {
    if (!line.startsWith('[')) continue;
    pids.insert(line.mid(1, line.indexOf(':') - 1).toLongLong());
  }
  return pids;
}

TEST(SeparateLogs, TheWindowAndTheCliEachWriteOnlyTheirOwnLog) {
  ScannedHome home;
  ASSERT_TRUE(home.valid());
  SupplierEmulator emulator;
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();
  const QString window_program = home.CopyProgram(QStringLiteral(QUILLET_BINARY));
  const QString cli_program = home.CopyProgram(QStringLiteral(QUILLET_CLI_PATH));
  QProcessEnvironment environment = test::CliEnvironment(home.Path(""), emulator.serial());
  environment.insert("QT_QPA_PLATFORM", "offscreen");

  auto start = [&](const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments);
    EXPECT_TRUE(process->waitForStarted(10000)) << program.toStdString();
    return process;
  };
  const QString window_log = home.Path(QStringLiteral("bin/") + kWindowLogFileName);
  const QString cli_log = home.Path(QStringLiteral("bin/") + kCliLogFileName);

  // A window, a second start that wakes it (both log), and CLI runs meanwhile whose calls fail
  // (they log the failure).
  const auto window = start(window_program, {"--api-base-url=" + emulator.base_url()});
  ASSERT_TRUE(test::WaitFor([&] {
    return QFileInfo::exists(home.Path("runtime/quillet_class.sock"));
  })) << window->readAllStandardError().toStdString();
  ASSERT_TRUE(emulator.SetFault("ServerMemory", Fault::ErrorCommon(500, "Busy")));
  QSet<qint64> cli_pids;
  for (int run = 0; run < 2; ++run) {
    const auto cli = start(cli_program, {"--api-base-url=" + emulator.base_url(), "status"});
    cli_pids.insert(cli->processId());
    ASSERT_TRUE(cli->waitForFinished(60000));
    EXPECT_EQ(cli->exitCode(), 1) << cli->readAllStandardError().toStdString();
  }
  const auto second = start(window_program, {});
  const qint64 second_pid = second->processId();
  ASSERT_TRUE(second->waitForFinished(30000));
  EXPECT_EQ(second->exitCode(), 0);
  ASSERT_TRUE(test::WaitFor(
      [&] { return ReadAll(window_log).contains("A second start asked for the window"); }));
  const qint64 window_pid = window->processId();
  window->terminate();
  if (!window->waitForFinished(10000)) {
    window->kill();
    window->waitForFinished(10000);
  }

  const QSet<qint64> window_pids = RecordPids(ReadAll(window_log));
  const QSet<qint64> cli_record_pids = RecordPids(ReadAll(cli_log));
  EXPECT_TRUE(window_pids.contains(window_pid));
  EXPECT_TRUE(QSet<qint64>(window_pids).subtract(QSet<qint64>{window_pid, second_pid}).isEmpty())
      << "records of other processes in the window's log";
  EXPECT_FALSE(cli_record_pids.isEmpty()) << "the CLI logged nothing";
  EXPECT_TRUE(QSet<qint64>(cli_record_pids).subtract(cli_pids).isEmpty())
      << "records of other processes in the CLI's log";
  EXPECT_FALSE(ReadAll(cli_log).contains("A second start asked for the window"));
  // Neither log went to the state folder.
  EXPECT_FALSE(QFileInfo::exists(home.Path(QStringLiteral("state/quillet/") + kWindowLogFileName)));
  EXPECT_FALSE(QFileInfo::exists(home.Path(QStringLiteral("state/quillet/") + kCliLogFileName)));
}

}  // namespace
}  // namespace quillet
