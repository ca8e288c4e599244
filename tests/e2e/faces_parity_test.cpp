// The two faces, one table: every server action run through quillet-cli (a real process, --yes,
// the serial from QUILLET_SERIAL) and through the real main window (offscreen, driven by real
// mouse and key input), each face against a supplier emulator of its own in a home of its own.
// Per action the requests that change something on the server must be the same from both:
// method, target, the form body, and the upload archive's entries and contents as Python's
// zipfile reads them. An input one face refuses the other refuses too, with nothing sent, and
// both show the same text for the outcome.
#include "base/ostler_thread.h"
#include "gui/features/save_hub.h"
#include "gui/main_window.h"
#include "skin/language_table.h"
#include "support/cli_run.h"
#include "support/logged_in_window.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quillet {
namespace {

using test::SupplierEmulator;

// The calls that change something on the server; the readings before them (login, load, the
// save list) are each face's own business.
const QStringList kChangingEndpoints = {"ServerReboot", "ConfigUpdate", "SavedGameRollback",
                                        "DeleteOnFile", "SavedGameCover"};

// Names, ids and a server password with characters that form encoding changes.
const QList<test::SavedGame> kServerSaves = {{"backup 2024-05-01 12:30:00", "k3/Vx+9a== one&two"},
                                             {"autosave_2024_06_02_08_15_00", "plain-pwd_2"}};

const char kWorldName[] = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

// A .sav as the game writes it: the uncompressed length, the compressed length (the file's size
// less this 12-byte header), both 32-bit little-endian, "PlM" and the save type 0x31, then the
// compressed data (here bytes that look random).
QByteArray GameSave(int data_size, quint32 seed) {
  QByteArray bytes(12 + data_size, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(data_size) * 3 + 17, bytes.data());
  qToLittleEndian<quint32>(static_cast<quint32>(data_size), bytes.data() + 4);
  bytes.replace(8, 4, QByteArrayLiteral("PlM\x31"));
  quint32 state = seed * 2654435761u + 1;
  for (int i = 12; i < bytes.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A world folder as the dedicated server keeps it: Level.sav, LevelMeta.sav and the players'
// saves named by their 32-hex-digit ids; without Level.sav when told.
void MakeWorld(const QString& folder, bool with_level) {
  if (with_level) WriteFile(folder + "/Level.sav", GameSave(9000, 1));
  WriteFile(folder + "/LevelMeta.sav", GameSave(300, 2));
  WriteFile(folder + "/Players/5A1E0B2C00000000000000000000EF01.sav", GameSave(2000, 4));
  WriteFile(folder + "/Players/8D3C0F1A00000000000000000000ABCD.sav", GameSave(1500, 5));
}

// A home with its own XDG and temporary folders, fresh for each face of each action.
class FaceHome {
 public:
  FaceHome() {
    for (const char* name : {"home", "config", "state", "cache", "data", "runtime", "tmp"})
      QDir().mkpath(root_.filePath(name));
    QFile::setPermissions(root_.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  bool valid() const { return root_.isValid(); }
  QString Path(const QString& relative = {}) const { return root_.filePath(relative); }
  QString LocalSettingsFile() const { return Path("state/quillet/VardoPalServerConfig.ini"); }
  // Variable and folder pairs for everything the programs read their folders from.
  QList<std::pair<const char*, QString>> Variables() const {
    return {{"HOME", Path("home")},
            {"XDG_CONFIG_HOME", Path("config")},
            {"XDG_STATE_HOME", Path("state")},
            {"XDG_CACHE_HOME", Path("cache")},
            {"XDG_DATA_HOME", Path("data")},
            {"XDG_RUNTIME_DIR", Path("runtime")},
            {"TMPDIR", Path("tmp")}};
  }

 private:
  QTemporaryDir root_;
};

// This process's folders pointed at a face home while the window runs in it.
class UsingHome {
 public:
  explicit UsingHome(const FaceHome& home) {
    for (const auto& [name, folder] : home.Variables()) {
      saved_.append({name, qgetenv(name)});
      qputenv(name, folder.toUtf8());
    }
  }
  ~UsingHome() {
    for (const auto& [name, value] : saved_) qputenv(name, value);
  }

 private:
  QList<std::pair<const char*, QByteArray>> saved_;
};

// What one face did with one action.
struct FaceResult {
  QStringList sent;           // the changing requests, one line each, comparable across faces
  QStringList endpoints;      // their endpoint names
  QString shown;              // the window's toast, or everything the CLI printed
  bool succeeded = false;     // the CLI's exit code 0, the window's toast the success text
  QByteArray local_settings;  // the local settings file afterwards
  QStringList violations;     // protocol breaks the emulator found in any request
};

// The upload archive's entries as Python's zipfile reads them, one line each, and whether every
// entry's data equals the world's file of the same relative path.
QStringList ArchiveLines(const QString& archive, const QString& world) {
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral(CHECK_ARCHIVE_SCRIPT), archive, world});
  EXPECT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QJsonObject report = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  EXPECT_TRUE(report.value("testzip").isNull()) << "a damaged entry";
  EXPECT_TRUE(report.value("all_match").toBool()) << "an entry differs from the world's file";
  QStringList lines;
  for (const QJsonValue& value : report.value("entries").toArray()) {
    const QJsonObject entry = value.toObject();
    QStringList date;
    for (const QJsonValue& part : entry.value("date_time").toArray())
      date << QString::number(part.toInt());
    lines << QStringLiteral("  entry %1 method=%2 flags=%3 crc=%4 size=%5 date=%6 attr=%7 extra=%8")
                 .arg(entry.value("name").toString())
                 .arg(entry.value("method").toInt())
                 .arg(entry.value("flags").toInt())
                 .arg(static_cast<qint64>(entry.value("crc").toDouble()))
                 .arg(static_cast<qint64>(entry.value("file_size").toDouble()))
                 .arg(date.join('-'))
                 .arg(static_cast<qint64>(entry.value("external_attr").toDouble()))
                 .arg(entry.value("extra").toString());
  }
  return lines;
}

// The changing requests in `emulator`'s journal, with their uploads read while the emulator (and
// the files it kept) is still there.
void ReadJournal(const SupplierEmulator& emulator, const QString& world, FaceResult* result) {
  for (const test::JournalEntry& entry : emulator.Journal()) {
    result->violations += entry.violations;
    if (!kChangingEndpoints.contains(entry.endpoint)) continue;
    result->endpoints << entry.endpoint;
    result->sent << entry.method + " " + entry.target +
                        " token=" + entry.Header("Token").value_or("(none)") +
                        " status=" + QString::number(entry.status);
    if (entry.parts.isEmpty()) {
      result->sent << "  body " + QString::fromUtf8(entry.body);
      continue;
    }
    for (const test::JournalPart& part : entry.parts) {
      result->sent << "  part " + part.name + " " + part.content_type;
      if (!part.saved_as.isEmpty()) result->sent += ArchiveLines(part.saved_as, world);
    }
  }
}

// The steps of one action in the window, from the server page after logging in.
class WindowSteps {
 public:
  explicit WindowSteps(MainWindow* window) : window_(window) {}

  void Click(const char* name) {
    auto* button = test::FindControl<QAbstractButton>(window_, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return button->isVisible() && button->isEnabled(); }))
        << name << " cannot be clicked";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  // The confirmation, once its count-down (if any) lets it be clicked.
  void Confirm() {
    ASSERT_TRUE(test::WaitUntil([&] { return Visible("popwarning_layout"); }));
    Click("ok_button");
  }
  bool Visible(const char* name) const { return test::FindControl(window_, name)->isVisible(); }
  // The save hub's upload page, through both of its warnings.
  void OpenUploadPage() {
    Click("save_setting_button");
    Click("upload_save_btn");
    Confirm();
    Confirm();
    ASSERT_TRUE(test::WaitUntil([&] { return Visible("choose_local_path_host"); }));
  }
  // The rollback entry at `index`, pressed with the mouse.
  void ChooseRollbackEntry(int index) {
    ASSERT_TRUE(test::WaitUntil([&] { return Visible("rollback_host"); }));
    auto* list = test::FindControl<QScrollArea>(window_, "rollback_item_host");
    QRadioButton* entry = list->widget()->findChildren<QRadioButton*>().value(index);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_TRUE(entry->isChecked());
  }

 private:
  MainWindow* window_;
};

struct ActionCase {
  const char* name;
  QStringList cli;  // after "--yes"; "{world}" stands for the case's world folder
  std::function<void(WindowSteps&)> window;
  QStringList sent;   // the changing endpoints both faces must call, in order; empty: refused
  const char* shown;  // the language table's text both faces show for the outcome
  bool world_has_level = true;
};

// Named by its action in test output.
void PrintTo(const ActionCase& action, std::ostream* out) { *out << action.name; }

const ActionCase kCases[] = {
    {"Restart",
     {"restart"},
     [](WindowSteps& w) {
       w.Click("reboot_btn");
       w.Confirm();
     },
     {"ServerReboot"},
     "res_conn_server_ok"},
    {"HardPreset",
     {"config", "push", "--preset", "hard"},
     [](WindowSteps& w) {
       w.Click("mode_hard_option");
       w.Click("save_button");
       w.Confirm();
     },
     {"ConfigUpdate"},
     "res_update_config_ok"},
    {"UntouchedCustom",
     {"config", "push", "--custom"},
     [](WindowSteps& w) {
       w.Click("mode_custom_option");
       w.Click("save_button");
       w.Confirm();
     },
     {"ConfigUpdate"},
     "res_update_config_ok"},
    {"RollbackToTheFirstSave",
     {"saves", "rollback", "--index", "1"},
     [](WindowSteps& w) {
       w.Click("save_setting_button");
       w.Click("restore_remote_btn");
       w.ChooseRollbackEntry(0);
       w.Click("choose_roolback_button");
       w.Confirm();
     },
     {"SavedGameRollback"},
     "res_op_server_success_text"},
    {"Deletion",
     {"saves", "delete"},
     [](WindowSteps& w) {
       w.Click("save_setting_button");
       w.Click("clear_remote_btn");
       w.Confirm();
     },
     {"DeleteOnFile"},
     "res_delete_save_success"},
    {"UploadOfAWorld",
     {"saves", "upload", "{world}"},
     [](WindowSteps& w) {
       w.OpenUploadPage();
       w.Click("manual_choose_button");
     },
     {"SavedGameCover"},
     "res_op_server_success_text"},
    {"UploadOfAFolderWithoutLevelSav",
     {"saves", "upload", "{world}"},
     [](WindowSteps& w) {
       w.OpenUploadPage();
       w.Click("manual_choose_button");
     },
     {},
     // The save check's own line (not a language-table id: it shows itself).
     "Level.sav is missing: the world cannot be uploaded.",
     /*world_has_level=*/false},
};

class FacesParityTest : public ::testing::TestWithParam<ActionCase> {
 protected:
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(inputs_.isValid());
    world_ = inputs_.filePath(QStringLiteral("worlds/") + kWorldName);
    ASSERT_NO_FATAL_FAILURE(MakeWorld(world_, GetParam().world_has_level));
    io_->Start();
  }

  // A fresh emulator holding the server's saves.
  static std::unique_ptr<SupplierEmulator> StartEmulator() {
    auto emulator = std::make_unique<SupplierEmulator>();
    EXPECT_TRUE(emulator->started()) << emulator->error().toStdString();
    if (emulator->started()) {
      EXPECT_TRUE(emulator->SetSaves(kServerSaves));
    }
    return emulator;
  }

  FaceResult RunCli() {
    FaceResult result;
    FaceHome home;
    EXPECT_TRUE(home.valid());
    auto emulator = StartEmulator();
    if (!emulator->started()) return result;
    QProcessEnvironment environment = test::CliEnvironment(home.Path(), emulator->serial());
    for (const auto& [name, folder] : home.Variables())
      environment.insert(QString::fromLatin1(name), folder);
    QStringList arguments = {"--api-base-url=" + emulator->base_url(), "--yes"};
    for (const QString& argument : GetParam().cli)
      arguments << (argument == "{world}" ? world_ : argument);
    const test::CliRun run =
        test::RunCli(QStringLiteral(QUILLET_CLI_PATH), arguments, environment, home.Path("home"));
    result.succeeded = run.exit_code == 0;
    result.shown = run.out + run.err;
    result.local_settings = ReadBytes(home.LocalSettingsFile());
    ReadJournal(*emulator, world_, &result);
    return result;
  }

  FaceResult RunWindow() {
    FaceResult result;
    FaceHome home;
    EXPECT_TRUE(home.valid());
    auto emulator = StartEmulator();
    if (!emulator->started()) return result;
    {
      UsingHome using_home(home);
      test::PointServiceAt(*emulator);
      MainWindow::Options options;
      options.base.link_to_host = false;
      options.restart_record_file = home.Path("state/quillet/last-restart");
      options.count_down_tick_ms = 20;
      options.toast_duration_ms = 60000;  // the outcome's toast stays until it is read
      auto window = std::make_unique<MainWindow>(options);
      EXPECT_TRUE(window->Create());
      window->show();
      window->save_hub()->SetFolderPicker([this](const QString&) { return world_; });
      test::LogIn(window.get(), emulator->serial());
      if (!HasFatalFailure()) {
        auto* toast = test::FindControl<QLabel>(window.get(), "floating_text");
        toast->hide();
        WindowSteps steps(window.get());
        GetParam().window(steps);
        EXPECT_TRUE(test::WaitUntil([&] { return toast->isVisible(); }, 30000))
            << "no outcome shown; the pop-up says: "
            << (steps.Visible("popwarning_layout")
                    ? test::ControlText(window.get(), "warning_text").toStdString()
                    : "(hidden)");
        test::SettleTasks();
        result.shown = toast->text();
        result.succeeded = !GetParam().sent.isEmpty() && result.shown == Shown();
      }
      window.reset();
      result.local_settings = ReadBytes(home.LocalSettingsFile());
    }
    ReadJournal(*emulator, world_, &result);
    return result;
  }

  QString Shown() const { return LanguageText(QString::fromLatin1(GetParam().shown)); }

  static QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir inputs_;
  QString world_;
  std::unique_ptr<OstlerThreadImpl> io_ = std::make_unique<OstlerThreadImpl>(OstlerThread::IO);
};

TEST_P(FacesParityTest, BothFacesSendTheSameRequestsAndRefuseTheSameInputs) {
  const ActionCase& action = GetParam();
  const FaceResult cli = RunCli();
  const FaceResult window = RunWindow();
  ASSERT_FALSE(HasFatalFailure());

  // Each face did what the action asks, or refused it with nothing sent.
  EXPECT_EQ(cli.endpoints, action.sent) << "quillet-cli:\n" << cli.shown.toStdString();
  EXPECT_EQ(window.endpoints, action.sent) << "window:\n" << window.shown.toStdString();
  EXPECT_EQ(cli.succeeded, !action.sent.isEmpty()) << cli.shown.toStdString();
  EXPECT_EQ(window.succeeded, !action.sent.isEmpty()) << window.shown.toStdString();
  EXPECT_TRUE(cli.violations.isEmpty()) << cli.violations.join('\n').toStdString();
  EXPECT_TRUE(window.violations.isEmpty()) << window.violations.join('\n').toStdString();

  // The same bytes from both, and the same text for the outcome.
  EXPECT_EQ(cli.sent.join('\n').toStdString(), window.sent.join('\n').toStdString());
  EXPECT_EQ(window.shown, Shown());
  EXPECT_TRUE(cli.shown.contains(Shown())) << "quillet-cli printed:\n"
                                           << cli.shown.toStdString() << "\nnot:\n"
                                           << Shown().toStdString();
  // Both keep the same local settings (a Custom push writes the file it sends).
  EXPECT_EQ(cli.local_settings, window.local_settings);
}

INSTANTIATE_TEST_SUITE_P(EveryServerAction, FacesParityTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ActionCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quillet
