// The save hub in the real window, offscreen, against the local supplier emulator: the hub's
// pages, every path of the upload flow over real Steam trees in the test's own home folder (none,
// one, several worlds found; the places searched listed on the empty page; the folder dialog
// stubbed, its folder remembered and offered again; invalid folders; the check before upload;
// packing failure; refused and accepted uploads; cancel while packing and while sending; closing
// the window during an upload), rollback and deletion, and the restart cool-down refusing each.
#include "gui/features/save_hub.h"
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/main_window.h"
#include "saves/file_tree.h"
#include "saves/save_archive.h"
#include "saves/save_detection.h"
#include "service/restart_record.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"
#include "support/bounded_wait.h"
#include "support/logged_in_window.h"
#include "support/shipped_text.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace quillet {
namespace {

using test::Fault;
using test::SavedGame;
using test::SupplierEmulator;
using testing::SaveFileBytes;

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 15000) {
  return test::WaitUntil(condition, timeout_ms);
}

const test::ShippedText kServerStarting{"res_err_server_starting"};
const test::ShippedText kOpSuccess{"res_op_server_success_text"};
const test::ShippedText kOpFailed{"res_op_server_failed_text"};
const test::ShippedText kAddSaveFailed{"res_add_save_failed_text"};
const test::ShippedText kCancelled{"res_upload_cancelled"};

class SaveHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    ASSERT_TRUE(tree_.valid());
    saved_home_ = qgetenv("HOME");
    saved_cache_ = qgetenv("XDG_CACHE_HOME");
    saved_state_ = qgetenv("XDG_STATE_HOME");
    qputenv("HOME", tree_.MakeDir("home").toUtf8());
    // The folder dialog's remembered folder is kept in the state folder: the test's own too.
    qputenv("XDG_STATE_HOME", tree_.MakeDir("state").toUtf8());
    // The upload archive's folder (cache/quillet) is the test's own: CTest runs tests of this
    // program at once.
    qputenv("XDG_CACHE_HOME", tree_.MakeDir("cache").toUtf8());
    test::PointServiceAt(emulator_);
    io_->Start();
    MakeWindow();
    LogIn();
  }

  void TearDown() override {
    window_.reset();
    qputenv("HOME", saved_home_);
    qputenv("XDG_CACHE_HOME", saved_cache_);
    qputenv("XDG_STATE_HOME", saved_state_);
  }

  void MakeWindow() {
    MainWindow::Options options;
    options.base.link_to_host = false;
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = restart_record_.filePath(QStringLiteral("last-restart"));
    options.count_down_tick_ms = 20;
    options.toast_duration_ms = 400;
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
    window_->CompleteBuild();
    window_->save_hub()->SetFolderPicker([this](const QString& initial) {
      picker_initial_ << initial;
      return picker_answer_;
    });
  }

  void LogIn() { test::LogIn(window_.get(), emulator_.serial()); }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  QString Text(const char* name) const { return test::ControlText(window_.get(), name); }

  bool Visible(const char* name) const { return Find(name)->isVisible(); }

  void Click(const char* name) {
    auto* button = Find<QAbstractButton>(name);
    ASSERT_TRUE(button->isVisible()) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    // A real press, so that the window's overlays decide whether it reaches the button.
    Press(button);
  }

  static void Press(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

  // Waits out the confirm button's count-down, then confirms.
  void ConfirmAfterCountDown() {
    ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isEnabled(); }));
    Click("ok_button");
  }

  bool ToastShows(const QString& text) {
    return WaitUntil([&] {
      auto* toast = Find<QLabel>("floating_text");
      return toast->isVisible() && toast->text() == text;
    });
  }

  // The previous toast goes first, so that the next one seen is the next step's.
  void WaitForNoToast() {
    ASSERT_TRUE(WaitUntil([&] { return !Find("floating_text")->isVisible(); }));
  }

  // From the server page through both warnings to the upload-style page.
  void OpenUploadStylePage() {
    Click("save_setting_button");
    ASSERT_TRUE(Visible("save_setting_host"));
    Click("upload_save_btn");
    EXPECT_FALSE(Visible("save_setting_host"));
    ASSERT_TRUE(Visible("popwarning_layout"));
    ASSERT_EQ(Text("warning_text"), LanguageText("res_no_avatar_warning"));
    EXPECT_EQ(Text("ok_button"), "Next step");
    Click("ok_button");
    ASSERT_TRUE(Visible("popwarning_layout"));
    ASSERT_EQ(Text("warning_text"), LanguageText("res_upload_confirm_text"));
    EXPECT_FALSE(Find("ok_button")->isEnabled());
    ConfirmAfterCountDown();
    ASSERT_TRUE(Visible("choose_local_path_host"));
  }

  // One world found and its upload started against a supplier that reads it slowly.
  void StartSlowUpload() {
    InstallServer();
    AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9", 12 * 1024 * 1024);
    Fault slow;
    slow.read_bytes_per_sec = 512 * 1024;
    emulator_.SetFault("SavedGameCover", slow);
    OpenUploadStylePage();
    Click("auto_detect_button");
  }

  // Steam in HOME/Steam with the dedicated server installed; returns the server's install.
  QString InstallServer() {
    const QString steam = tree_.MakeDir("home/Steam");
    tree_.Write(
        "home/.steam/registry.vdf",
        "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
            steam.toUtf8() + "\" } } } } }");
    tree_.Write("home/Steam/steamapps/appmanifest_2394010.acf",
                "\"AppState\"\n{\n\t\"appid\"\t\t\"2394010\"\n\t\"name\"\t\t\"Palworld Dedicated "
                "Server\"\n\t\"installdir\"\t\t\"PalServer\"\n}\n");
    tree_.Write("home/Steam/steamapps/common/PalServer/PalServer.sh", "#!/bin/sh\n");
    return steam + "/steamapps/common/PalServer";
  }

  // A world under the server install, complete unless told otherwise; returns its folder.
  QString AddWorld(const QString& name, qint64 level_size = 4096, bool with_players = true) {
    const QString relative = "home/Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/" + name;
    tree_.Write(relative + "/Level.sav", SaveFileBytes(level_size, 7));
    tree_.Write(relative + "/LevelMeta.sav", SaveFileBytes(300, 8));
    if (with_players)
      tree_.Write(relative + "/Players/0123456789ABCDEF0123456789ABCDEF.sav",
                  SaveFileBytes(2000, 9));
    return tree_.Path(relative);
  }

  QList<test::JournalEntry> Requests(const QString& endpoint) const {
    QList<test::JournalEntry> found;
    for (const auto& entry : emulator_.Journal())
      if (entry.endpoint == endpoint) found << entry;
    return found;
  }

  int AcceptedUploads() const { return emulator_.State().value("uploads").toArray().size(); }

  SupplierEmulator emulator_;
  testing::FileTree tree_;
  QByteArray saved_home_;
  QByteArray saved_cache_;
  QByteArray saved_state_;
  std::unique_ptr<OstlerThreadImpl> io_ = std::make_unique<OstlerThreadImpl>(OstlerThread::IO);
  qint64 now_ = 1'700'000'000;
  QTemporaryDir restart_record_;  // this test's own record of the last restart
  std::unique_ptr<MainWindow> window_;
  QStringList picker_initial_;
  QString picker_answer_;
};

TEST_F(SaveHubTest, PagesHaveEveryControlWithItsText) {
  struct Case {
    const char* control;
    QString text;
  };
  const Case cases[] = {
      {"save_setting_title", LanguageText("res_alter_server_title")},
      {"upload_save_btn", "Upload server archive"},
      {"clear_remote_btn", "Delete server archive"},
      {"restore_remote_btn", "Server rollback"},
      {"choose_local_path_title", "Please select the archive upload method"},
      {"auto_detect_button", "Automatic detection"},
      {"manual_choose_button", "Manual upload"},
      {"default_save_dir_label", "Default archive directory:"},
      {"default_save_dir_path",
       "~/.steam/steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/*****/"},
      {"cancel_save_empty_button", "Cancel"},
      {"choose_file_button", "Select folder"},
      {"rollback_title", "Please select the archive to be rolled back"},
      {"choose_roolback_button", "Select archive"},
      {"cancel_rollback_button", "Cancel"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.control), c.text) << c.control;
  for (const char* control :
       {"save_setting_warning_icon", "close_save_setting_host_button",
        "cancel_choose_local_path_button", "save_empty_title_label", "cancel_save_empty_button2",
        "cancel_rollback_button2", "upload_progress_bar", "upload_progress_text",
        "cancel_upload_button"})
    EXPECT_NE(Find(control), nullptr) << control;
  EXPECT_NE(Find<QScrollArea>("rollback_item_host"), nullptr);
  EXPECT_FALSE(Find<QLabel>("save_setting_warning_icon")->pixmap().isNull());
  // Every button of the hub's pages sits inside its card (so that a press reaches it).
  for (const char* page : {"save_setting_host", "choose_local_path_host", "save_empty_host",
                           "rollback_host", "world_list_host", "upload_choice_host"}) {
    QWidget* card = Find(page)->findChild<QFrame*>(QString::fromLatin1(page) + "_card");
    ASSERT_NE(card, nullptr) << page;
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>())
      EXPECT_TRUE(card->rect().contains(button->geometry())) << button->objectName().toStdString();
  }
}

TEST_F(SaveHubTest, HubClosesAndTheWarningsEndTheFlowWhenCancelled) {
  Click("save_setting_button");
  Click("close_save_setting_host_button");
  EXPECT_FALSE(Visible("save_setting_host"));

  // Cancel at the first warning, close at the second during its count-down.
  Click("save_setting_button");
  Click("upload_save_btn");
  Click("cancel_button");
  EXPECT_FALSE(Visible("popwarning_layout"));
  Click("save_setting_button");
  Click("upload_save_btn");
  Click("ok_button");
  EXPECT_TRUE(Text("ok_button").startsWith("confirm("));
  EXPECT_FALSE(Find("ok_button")->isEnabled());
  Click("close_warning");
  EXPECT_FALSE(Visible("popwarning_layout"));
  test::SettleTasks();
  EXPECT_FALSE(Visible("choose_local_path_host"));

  OpenUploadStylePage();
  Click("cancel_choose_local_path_button");
  EXPECT_FALSE(Visible("choose_local_path_host"));

  // Esc closes the page on top, where the keyboard focus is.
  Click("save_setting_button");
  QTest::keyClick(Find("upload_save_btn"), Qt::Key_Escape);
  EXPECT_FALSE(Visible("save_setting_host"));
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(Visible("save_empty_host"));
  QTest::keyClick(Find("choose_file_button"), Qt::Key_Escape);
  EXPECT_FALSE(Visible("save_empty_host"));
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());
}

TEST_F(SaveHubTest, DetectionDecidesBetweenEmptyPageAndUpload) {
  // No Steam at all: the page for none found.
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_FALSE(Visible("choose_local_path_host"));
  ASSERT_TRUE(Visible("save_empty_host"));
  EXPECT_EQ(Text("save_empty_title_label"), LanguageText("res_no_save_title"));
  Click("cancel_save_empty_button");
  EXPECT_FALSE(Visible("save_empty_host"));

  // Two worlds: the list of worlds to choose from.
  InstallServer();
  AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  AddWorld("11112222333344445555666677778888");
  AddWorld("NoPlayersWorld", 100, /*with_players=*/false);  // never counted
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(Visible("world_list_host"));
  EXPECT_FALSE(Visible("save_empty_host"));
  EXPECT_EQ(Find<QScrollArea>("world_list_items")
                ->widget()
                ->findChildren<QAbstractButton*>("world_entry")
                .size(),
            2);
  Click("cancel_world_list_button");
  EXPECT_FALSE(Visible("world_list_host"));
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());

  // One world: straight to the upload, which the supplier takes.
  QDir(tree_.Path("home/Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/"
                  "11112222333344445555666677778888"))
      .removeRecursively();
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_FALSE(Visible("save_empty_host"));
  EXPECT_TRUE(Visible("common_loading"));
  EXPECT_TRUE(Visible("upload_progress_bar"));
  ASSERT_TRUE(ToastShows(kOpSuccess));
  EXPECT_FALSE(Visible("common_loading"));
  EXPECT_FALSE(Visible("upload_progress_bar"));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  const auto uploads = Requests("SavedGameCover");
  ASSERT_EQ(uploads.size(), 1);
  EXPECT_EQ(uploads[0].verdict, "ok");
  EXPECT_TRUE(uploads[0].violations.isEmpty()) << uploads[0].violations.join("; ").toStdString();
  EXPECT_EQ(uploads[0].Header("Token").value_or(""), emulator_.serial());
  EXPECT_EQ(AcceptedUploads(), 1);
  EXPECT_FALSE(QFileInfo::exists(SaveArchivePath())) << "the archive is removed after the upload";

  // The cool-down now refuses the next upload at its first step.
  WaitForNoToast();
  Click("save_setting_button");
  Click("upload_save_btn");
  EXPECT_FALSE(Visible("popwarning_layout"));
  EXPECT_TRUE(
      ToastShows(QString(kServerStarting) + " Server actions are possible again in 3 min 1 s."));
}

TEST_F(SaveHubTest, EmptyPageListsEveryPlaceSearchedUnderItsHint) {
  // Steam's registry names a folder that is there but holds no server; nothing else exists.
  const QString steam = tree_.MakeDir("home/.local/share/Steam/steamapps");
  tree_.Write("home/.steam/registry.vdf",
              "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SteamPath\" \"" +
                  tree_.Path("home/.local/share/Steam").toUtf8() + "\" } } } } }");
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(Visible("save_empty_host"));
  EXPECT_EQ(Text("save_empty_title_label"), LanguageText("res_no_save_title"));
  ASSERT_TRUE(Visible("searched_places_label"));
  EXPECT_EQ(Text("searched_places_label"), LanguageText("res_searched_places"));
  ASSERT_TRUE(Visible("searched_places_host"));
  auto* list = Find<QLabel>("searched_places_text");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->textFormat(), Qt::PlainText);
  // The home folder is written "~", as in the hint above.
  const QString missing = " " + LanguageText("res_searched_place_missing");
  const QStringList lines = list->text().split('\n');
  const QStringList expected_start = {
      "~/.local/share/Steam",    "~/.steam/steam" + missing,
      "~/.steam/root" + missing, "~/.steam/debian-installation" + missing,
      "~/Steam" + missing,
  };
  EXPECT_EQ(lines.mid(0, expected_start.size()), expected_start) << list->text().toStdString();
  EXPECT_TRUE(lines.contains("~/snap/steam/common/.steam/steam" + missing));
  EXPECT_EQ(lines.last(), "~/*/steamapps/appmanifest_2394010.acf");
  // The list sits inside the card, above the buttons.
  QWidget* card = Find("save_empty_host_card");
  const QRect list_box = Find("searched_places_host")->geometry();
  EXPECT_TRUE(card->rect().contains(list_box));
  EXPECT_LT(list_box.bottom(), Find("choose_file_button")->geometry().top());
  EXPECT_FALSE(steam.isEmpty());
  Click("cancel_save_empty_button");

  // A folder of the user's own outside the home folder is written whole; a name that only begins
  // like the home folder is not shortened.
  const QString outside = tree_.Path("elsewhere");
  const QString lookalike = QDir::homePath() + "-old/x";
  window_->save_hub()->ShowUploadEmptyPage(true, {{outside, true}, {lookalike, false}});
  EXPECT_EQ(Find<QLabel>("searched_places_text")->text(), outside + "\n" + lookalike + missing);
  Click("cancel_save_empty_button");

  // Several worlds: the page for several (the hub's entry) lists no places.
  window_->save_hub()->ShowUploadEmptyPage(false);
  ASSERT_TRUE(Visible("save_empty_host"));
  EXPECT_EQ(Text("save_empty_title_label"), LanguageText("res_multi_save_title"));
  EXPECT_FALSE(Visible("searched_places_label"));
  EXPECT_FALSE(Visible("searched_places_host"));
}

TEST_F(SaveHubTest, FolderChosenInTheDialogIsOfferedAgainAndSearched) {
  const QString install = InstallServer();
  // A world kept outside Steam, chosen by hand once.
  const QString elsewhere = tree_.Path("home/backups/0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  tree_.Write("home/backups/0A1B2C3D4E5F60718293A4B5C6D7E8F9/Level.sav", SaveFileBytes(4096, 7));
  tree_.Write("home/backups/0A1B2C3D4E5F60718293A4B5C6D7E8F9/LevelMeta.sav", SaveFileBytes(300, 8));
  tree_.Write("home/backups/0A1B2C3D4E5F60718293A4B5C6D7E8F9/Players/0001.sav",
              SaveFileBytes(2000, 9));
  picker_answer_ = elsewhere;
  OpenUploadStylePage();
  Click("manual_choose_button");
  ASSERT_TRUE(ToastShows(kOpSuccess));
  ASSERT_EQ(picker_initial_.size(), 1);
  EXPECT_NE(picker_initial_[0], elsewhere);

  // The next manual choice opens where the last one ended.
  now_ += 3600;  // past the restart cool-down
  WaitForNoToast();
  picker_answer_.clear();
  OpenUploadStylePage();
  Click("manual_choose_button");
  ASSERT_EQ(picker_initial_.size(), 2);
  EXPECT_EQ(picker_initial_[1], elsewhere);

  // Detection looks there too: the world there is the one found (Steam's install has none).
  EXPECT_FALSE(install.isEmpty());
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_FALSE(Visible("save_empty_host"));
  ASSERT_TRUE(ToastShows(kOpSuccess));
  EXPECT_EQ(AcceptedUploads(), 2);
}

TEST_F(SaveHubTest, EmptyPageAndManualChoiceOpenTheDialogAtTheSaveRoot) {
  const QString install = InstallServer();
  const QString world = AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  AddWorld("11112222333344445555666677778888");

  // The dialog cancelled: nothing happens.
  OpenUploadStylePage();
  Click("auto_detect_button");
  Click("world_list_choose_button");
  EXPECT_FALSE(Visible("world_list_host"));
  ASSERT_EQ(picker_initial_.size(), 1);
  EXPECT_EQ(QDir::cleanPath(picker_initial_[0]),
            QDir::cleanPath(install + "/Pal/Saved/SaveGames/0"));
  EXPECT_EQ(picker_initial_[0], InitialSaveFolder());
  test::SettleTasks();
  EXPECT_FALSE(Visible("common_loading"));

  // Folders that are not a world: the validity rule refuses them, nothing is sent.
  struct Case {
    QString folder;
    QString why;
  };
  const Case invalid[] = {
      {install + "/Pal/Saved/SaveGames/0", "the save root"},
      {tree_.MakeDir("home/empty"), "an empty folder"},
      {tree_.Path("home/missing"), "a missing folder"},
      {[&] {
         tree_.Write("home/fake/Level.sav", SaveFileBytes(10, 1));
         return tree_.Write("home/fake/Players", "a file, not a folder")
             .chopped(QStringLiteral("/Players").size());
       }(),
       "Players as a file"},
  };
  for (const Case& c : invalid) {
    WaitForNoToast();
    picker_answer_ = c.folder;
    OpenUploadStylePage();
    Click("manual_choose_button");
    EXPECT_TRUE(ToastShows(kAddSaveFailed)) << c.why.toStdString();
    EXPECT_FALSE(Visible("common_loading"));
  }
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());

  // A world chosen by hand is uploaded.
  WaitForNoToast();
  picker_answer_ = world;
  OpenUploadStylePage();
  Click("manual_choose_button");
  ASSERT_TRUE(ToastShows(kOpSuccess));
  EXPECT_EQ(AcceptedUploads(), 1);
}

TEST_F(SaveHubTest, CheckBeforeUploadWarnsOrRefuses) {
  const QString world = tree_.Path("home/worlds/W");
  tree_.Write("home/worlds/W/Level.sav", SaveFileBytes(500, 1));
  tree_.Write("home/worlds/W/Players/0001.sav", "PlM");  // cut short inside its header

  // Warnings: listed on the last pop-up; cancelling sends nothing.
  picker_answer_ = world;
  OpenUploadStylePage();
  Click("manual_choose_button");
  ASSERT_TRUE(Visible("popwarning_layout"));
  const QString listed = Text("warning_text");
  EXPECT_TRUE(listed.startsWith(LanguageText("res_save_check_found"))) << listed.toStdString();
  for (const char* named : {"LevelMeta.sav", "Players/0001.sav is cut short"})
    EXPECT_TRUE(listed.contains(named) || Find("warning_text")->toolTip().contains(named)) << named;
  EXPECT_EQ(Find<QLabel>("warning_text")->textFormat(), Qt::PlainText);
  EXPECT_EQ(Text("ok_button"), "Upload anyway");
  EXPECT_TRUE(Find("warning_text")->property("dense").toBool());
  Click("cancel_button");
  // The pop-up's text is back to its own look for the next confirmation.
  EXPECT_TRUE(Find("warning_text")->toolTip().isEmpty());
  EXPECT_FALSE(Find("warning_text")->property("dense").toBool());
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());

  // Going on uploads anyway.
  OpenUploadStylePage();
  Click("manual_choose_button");
  Click("ok_button");
  ASSERT_TRUE(ToastShows(kOpSuccess));
  EXPECT_EQ(AcceptedUploads(), 1);

  // A Level.sav that is missing, empty, cut short or zeroed stops the upload with the reason.
  struct Broken {
    QByteArray bytes;  // null: no Level.sav
    QString reason;
  };
  QByteArray cut = SaveFileBytes(500, 1);
  cut.chop(1);
  const Broken broken[] = {
      {QByteArray(), "Level.sav is missing: the world cannot be uploaded."},
      {QByteArray(""),
       "Level.sav is cut short: it may have been copied while the game was "
       "writing it."},
      {cut, "Level.sav is cut short: it may have been copied while the game was writing it."},
      {QByteArray(600, '\0'), "Level.sav is damaged: its save header does not fit the file."},
  };
  for (const Broken& b : broken) {
    WaitForNoToast();
    now_ += 181;
    QFile::remove(world + "/Level.sav");
    if (!b.bytes.isNull()) tree_.Write("home/worlds/W/Level.sav", b.bytes);
    OpenUploadStylePage();
    Click("manual_choose_button");
    EXPECT_TRUE(ToastShows(b.reason)) << b.reason.toStdString();
    EXPECT_FALSE(Visible("popwarning_layout"));
    EXPECT_FALSE(Visible("common_loading"));
  }
  EXPECT_EQ(Requests("SavedGameCover").size(), 1);
}

// The entry names of the archive the supplier received last, read by Python's zipfile.
QStringList ReceivedEntries(const QJsonObject& state) {
  const QJsonArray uploads = state.value("uploads").toArray();
  if (uploads.isEmpty()) return {"(nothing received)"};
  const QString path = uploads.last().toObject().value("path").toString();
  QProcess python;
  python.start("python3", {"-c",
                           "import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1])"
                           ".namelist()))",
                           path});
  if (!python.waitForFinished(60000) || python.exitCode() != 0) return {"(unreadable)"};
  QStringList names =
      QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  names.sort();
  return names;
}

// The world list: several worlds found are listed newest first with their id, kind, player files
// and time; a click on one uploads that one, and "Select folder" is still there.
TEST_F(SaveHubTest, WorldListChosenByClicks) {
  InstallServer();
  const QString older = AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9", 4096);
  const QString newer = AddWorld("11112222333344445555666677778888", 5000);
  tree_.Write(
      "home/Steam/steamapps/common/PalServer/Pal/Saved/SaveGames/0/"
      "11112222333344445555666677778888/Players/00000000000000000000000000000001.sav",
      SaveFileBytes(100, 3));
  for (const auto& [world, day] : {std::pair{older, 1}, std::pair{newer, 2}}) {
    QFile level(world + "/Level.sav");
    ASSERT_TRUE(level.open(QIODevice::ReadWrite));
    ASSERT_TRUE(level.setFileTime(QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone::utc()),
                                  QFileDevice::FileModificationTime));
  }
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(Visible("world_list_host"));
  EXPECT_FALSE(Visible("save_empty_host"));
  EXPECT_EQ(Text("world_list_choose_button"), "Select folder");
  QList<QAbstractButton*> entries;
  for (QAbstractButton* button :
       Find<QScrollArea>("world_list_items")->widget()->findChildren<QAbstractButton*>())
    if (button->objectName() == "world_entry") entries << button;
  ASSERT_EQ(entries.size(), 2);
  std::sort(entries.begin(), entries.end(),
            [](QAbstractButton* a, QAbstractButton* b) { return a->y() < b->y(); });
  const QString first = entries[0]->text();
  const QString second = entries[1]->text();
  EXPECT_TRUE(first.startsWith("11112222333344445555666677778888\n")) << first.toStdString();
  EXPECT_TRUE(first.contains("co-op / single player")) << first.toStdString();
  EXPECT_TRUE(first.contains("2 player files")) << first.toStdString();
  EXPECT_TRUE(first.contains(QDateTime(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc())
                                 .toLocalTime()
                                 .toString("yyyy-MM-dd HH:mm")))
      << first.toStdString();
  EXPECT_TRUE(second.startsWith("0A1B2C3D4E5F60718293A4B5C6D7E8F9\n")) << second.toStdString();
  EXPECT_TRUE(second.contains("dedicated server")) << second.toStdString();
  EXPECT_TRUE(second.contains("1 player files")) << second.toStdString();

  // The older one, by a click: no further question (a server's world, no WorldOption.sav).
  Press(entries[1]);
  EXPECT_FALSE(Visible("world_list_host"));
  ASSERT_TRUE(ToastShows(kOpSuccess));
  const QJsonArray uploads = emulator_.State().value("uploads").toArray();
  ASSERT_EQ(uploads.size(), 1);
  EXPECT_EQ(
      ReceivedEntries(emulator_.State()),
      (QStringList{"Level.sav", "LevelMeta.sav", "Players/0123456789ABCDEF0123456789ABCDEF.sav"}));
  QFile received(uploads[0].toObject().value("path").toString());
  ASSERT_TRUE(received.open(QIODevice::ReadOnly));
  EXPECT_TRUE(received.readAll().contains(SaveFileBytes(4096, 7).left(64)))
      << "the older world's Level.sav (stored: it does not compress)";

  // "Select folder" opens the folder dialog.
  WaitForNoToast();
  now_ += 181;
  picker_initial_.clear();
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(Visible("world_list_host"));
  Click("world_list_choose_button");
  EXPECT_FALSE(Visible("world_list_host"));
  EXPECT_EQ(picker_initial_.size(), 1);
  // Cancel and the close button end the flow.
  OpenUploadStylePage();
  Click("auto_detect_button");
  Click("cancel_world_list_button2");
  EXPECT_FALSE(Visible("world_list_host"));
  test::SettleTasks();
  EXPECT_EQ(Requests("SavedGameCover").size(), 1);
}

// WorldOption.sav: "Upload without WorldOption.sav" first, "Upload as it is" second; the game's
// backup/ folder offered to be left out with the size saved. Each choice is checked in the archive
// the supplier received.
TEST_F(SaveHubTest, WorldOptionAndBackupChoicesReachTheArchive) {
  const QString world = tree_.Path("home/worlds/W");
  tree_.Write("home/worlds/W/Level.sav", SaveFileBytes(500, 1));
  tree_.Write("home/worlds/W/LevelMeta.sav", SaveFileBytes(100, 2));
  tree_.Write("home/worlds/W/WorldOption.sav", SaveFileBytes(50, 3));
  tree_.Write("home/worlds/W/Players/0123456789ABCDEF0123456789ABCDEF.sav", SaveFileBytes(80, 4));
  tree_.Write("home/worlds/W/backup/world/2026.03.01-12.00.00/Level.sav",
              SaveFileBytes(3 * 1024 * 1024, 5));
  picker_answer_ = world;
  struct Case {
    const char* button;
    bool without_backups;
    QStringList entries;
  };
  const QStringList base = {"Level.sav", "LevelMeta.sav",
                            "Players/0123456789ABCDEF0123456789ABCDEF.sav"};
  const Case cases[] = {
      {"upload_without_world_option_button", false,
       QStringList(base) << "backup/world/2026.03.01-12.00.00/Level.sav"},
      {"upload_as_is_button", false,
       QStringList(base) << "WorldOption.sav"
                         << "backup/world/2026.03.01-12.00.00/Level.sav"},
      {"upload_as_is_button", true, QStringList(base) << "WorldOption.sav"},
      {"upload_without_world_option_button", true, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.without_backups ? " without backups" : ""));
    WaitForNoToast();
    now_ += 181;
    OpenUploadStylePage();
    Click("manual_choose_button");
    ASSERT_TRUE(Visible("upload_choice_host"));
    EXPECT_EQ(Text("upload_without_world_option_button"), "Upload without WorldOption.sav");
    EXPECT_EQ(Text("upload_as_is_button"), "Upload as it is");
    EXPECT_LT(Find("upload_without_world_option_button")->y(), Find("upload_as_is_button")->y())
        << "without WorldOption.sav is the first choice";
    EXPECT_TRUE(Text("upload_choice_text").contains("WorldOption.sav"));
    auto* backups = Find<QAbstractButton>("without_backups_check");
    ASSERT_TRUE(backups->isVisible());
    EXPECT_FALSE(backups->isChecked()) << "by default everything goes up as it is";
    EXPECT_TRUE(backups->text().contains("3.0 MB")) << backups->text().toStdString();
    if (c.without_backups)
      QTest::mouseClick(backups, Qt::LeftButton, {}, QPoint(8, backups->height() / 2));
    EXPECT_EQ(backups->isChecked(), c.without_backups);
    Click(c.button);
    EXPECT_FALSE(Visible("upload_choice_host"));
    ASSERT_TRUE(ToastShows(kOpSuccess));
    QStringList expected = c.entries;
    expected.sort();
    EXPECT_EQ(ReceivedEntries(emulator_.State()), expected);
  }

  // Closing the page sends nothing.
  WaitForNoToast();
  now_ += 181;
  OpenUploadStylePage();
  Click("manual_choose_button");
  Click("cancel_upload_choice_button");
  EXPECT_FALSE(Visible("upload_choice_host"));
  test::SettleTasks();
  EXPECT_EQ(Requests("SavedGameCover").size(), std::size(cases));
}

// A co-op world: the check says what happens to the host, and names the new player file when the
// world sits under the host's SteamID64 folder.
TEST_F(SaveHubTest, CoopWorldTellsTheHostWhatHappens) {
  struct Case {
    const char* parent;
    bool names_file;
  };
  for (const Case c : {Case{"home/prefix/76561198000000001", true}, Case{"home/copied", false}}) {
    const QString world = tree_.Path(QString::fromLatin1(c.parent) + "/WORLD");
    tree_.Write(QString::fromLatin1(c.parent) + "/WORLD/Level.sav", SaveFileBytes(500, 1));
    tree_.Write(QString::fromLatin1(c.parent) + "/WORLD/LevelMeta.sav", SaveFileBytes(100, 2));
    tree_.Write(
        QString::fromLatin1(c.parent) + "/WORLD/Players/00000000000000000000000000000001.sav",
        SaveFileBytes(80, 4));
    picker_answer_ = world;
    OpenUploadStylePage();
    Click("manual_choose_button");
    ASSERT_TRUE(Visible("popwarning_layout"));
    const QString shown = Text("warning_text") + "\n" + Find("warning_text")->toolTip();
    EXPECT_TRUE(shown.contains("the host joins as a new player with a new character"))
        << shown.toStdString();
    EXPECT_EQ(shown.contains("Players/C73E3387000000000000000000000000.sav"), c.names_file)
        << shown.toStdString();
    Click("cancel_button");
  }
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());
}

TEST_F(SaveHubTest, RefusedUploadsAndPackingFailureShowTheirTextWithoutCooldown) {
  InstallServer();
  AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  struct Case {
    Fault fault;
    const char* why;
  };
  const Case refused[] = {
      {Fault::ErrorCommon(500, "disk full"), "an error status"},
      {Fault::Body(200, R"({"success":0})"), "success 0"},
  };
  for (const Case& c : refused) {
    WaitForNoToast();
    emulator_.SetFault("SavedGameCover", c.fault);
    OpenUploadStylePage();
    Click("auto_detect_button");
    EXPECT_TRUE(ToastShows(kOpFailed)) << c.why;
    EXPECT_FALSE(Visible("common_loading"));
    EXPECT_EQ(window_->cooldown().last_restart_time(), 0) << c.why;
  }
  EXPECT_EQ(Requests("SavedGameCover").size(), std::size(refused));

  // The archive's private folder is taken by a file: packing fails, nothing is sent.
  WaitForNoToast();
  const QString private_folder = QFileInfo(SaveArchivePath()).absolutePath();
  ASSERT_TRUE(QDir(private_folder).removeRecursively());
  {
    QFile planted(private_folder);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
  }
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_TRUE(ToastShows("Compressed file failed!"));
  EXPECT_FALSE(Visible("common_loading"));
  EXPECT_EQ(Requests("SavedGameCover").size(), std::size(refused));
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
  EXPECT_TRUE(QFile::remove(private_folder));

  // A 200 whose body is not the upload's reply (a proxy's page after the supplier took the
  // archive): it may be replacing the save, so the owner is told the answer could not be read,
  // and the cool-down starts.
  WaitForNoToast();
  emulator_.SetFault("SavedGameCover", Fault::HtmlAfterActing());
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_TRUE(ToastShows(LanguageText("res_answer_unreadable")));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(emulator_.State().value("uploads").toArray().size(), 1);
  now_ += 3600;  // past the cool-down

  // The supplier took the whole archive in and dropped the connection without an answer: it may
  // be replacing the save, so the owner is told so and the cool-down starts.
  WaitForNoToast();
  emulator_.SetFault("SavedGameCover", Fault::Drop());
  OpenUploadStylePage();
  Click("auto_detect_button");
  EXPECT_TRUE(ToastShows(LanguageText("res_err_no_answer")));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(emulator_.State().value("uploads").toArray().size(), 2);
}

TEST_F(SaveHubTest, CancelWhilePackingSendsNothing) {
  InstallServer();
  AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9", 24 * 1024 * 1024);
  OpenUploadStylePage();
  Click("auto_detect_button");
  // The job has just been posted to the IO thread: the busy layer shows the packing stage.
  ASSERT_TRUE(Visible("cancel_upload_button"));
  EXPECT_TRUE(Text("upload_progress_text").startsWith("Packing the save"))
      << Text("upload_progress_text").toStdString();
  Click("cancel_upload_button");
  EXPECT_FALSE(Find("cancel_upload_button")->isEnabled());
  ASSERT_TRUE(ToastShows(kCancelled));
  EXPECT_FALSE(Visible("common_loading"));
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
  EXPECT_FALSE(QFileInfo::exists(SaveArchivePath()));
}

TEST_F(SaveHubTest, CancelWhileSendingLeavesNoCompleteUpload) {
  StartSlowUpload();
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Text("upload_progress_text").startsWith("Sending the save") &&
               Find<QProgressBar>("upload_progress_bar")->value() > 0;
      },
      60000))
      << Text("upload_progress_text").toStdString();
  EXPECT_TRUE(Text("upload_progress_text").contains(" MB of "))
      << Text("upload_progress_text").toStdString();
  Click("cancel_upload_button");
  ASSERT_TRUE(ToastShows(kCancelled));
  EXPECT_FALSE(Visible("common_loading"));
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
  EXPECT_FALSE(QFileInfo::exists(SaveArchivePath()));
  // The supplier saw the transfer break off: no complete upload, nothing replaced.
  ASSERT_TRUE(WaitUntil([&] { return !Requests("SavedGameCover").isEmpty(); }));
  for (const auto& entry : Requests("SavedGameCover")) EXPECT_NE(entry.verdict, "ok");
  EXPECT_EQ(AcceptedUploads(), 0);
}

TEST_F(SaveHubTest, ClosingTheWindowDuringAnUploadAsksFirstThenCancelsIt) {
  StartSlowUpload();
  ASSERT_TRUE(WaitUntil([&] { return Text("upload_progress_text").startsWith("Sending the save"); },
                        60000));
  // Alt+F4 asks first; saying no keeps the window and the upload.
  QTest::keyClick(window_.get(), Qt::Key_F4, Qt::AltModifier);
  ASSERT_TRUE(WaitUntil([&] { return Visible("popwarning_layout"); }));
  EXPECT_EQ(Text("warning_text"), LanguageText("res_close_during_upload"));
  EXPECT_EQ(LanguageText("res_close_during_upload"), "An upload is running. Cancel it and close?");
  Click("cancel_button");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->save_hub()->upload_running());

  // Asked again and confirmed by the keyboard alone: the upload stops, then the window closes.
  window_->close();
  ASSERT_TRUE(WaitUntil([&] { return Visible("popwarning_layout"); }));
  QTest::keyClick(Find("ok_button"), Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return !window_->isVisible(); }, 20000));
  EXPECT_FALSE(window_->save_hub()->upload_running());
  // The job ended at the cancel: the archive is gone, and the supplier saw the transfer break off
  // (at this pace an upload that went on would have been taken whole).
  EXPECT_FALSE(QFileInfo::exists(SaveArchivePath()));
  ASSERT_TRUE(WaitUntil([&] { return !Requests("SavedGameCover").isEmpty(); }));
  for (const auto& entry : Requests("SavedGameCover")) EXPECT_NE(entry.verdict, "ok");
  EXPECT_EQ(AcceptedUploads(), 0);
}

TEST_F(SaveHubTest, ACancelAfterTheLastByteSaysTheSupplierMayHoldTheArchive) {
  InstallServer();
  // Small enough for the loopback socket to take it in at once; the supplier reads it slowly.
  AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9", 2 * 1024 * 1024);
  Fault slow;
  slow.read_bytes_per_sec = 256 * 1024;
  emulator_.SetFault("SavedGameCover", slow);
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Text("upload_progress_text")
            .startsWith(LanguageText("res_upload_sent_waiting").section(' ', 0, 2));
      },
      60000))
      << Text("upload_progress_text").toStdString();
  EXPECT_EQ(Find<QProgressBar>("upload_progress_bar")->value(), 1000);
  // The supplier is still taking the archive in: the cancel is still offered.
  ASSERT_TRUE(Find("cancel_upload_button")->isEnabled());
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());
  Click("cancel_upload_button");
  ASSERT_TRUE(ToastShows(LanguageText("res_upload_cancelled_after_send")));
  EXPECT_TRUE(LanguageText("res_upload_cancelled_after_send").contains("check the server"));
  EXPECT_FALSE(Visible("common_loading"));
  // It may be replacing the save: the cool-down starts.
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
}

TEST_F(SaveHubTest, ALateUploadAnswerIsWaitedForAndTheProgressSaysSo) {
  InstallServer();
  AddWorld("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
  // Nothing may stop moving for 1 s and the notice comes after 1 s; the answer comes after 3 s.
  AppConfig config = AppConfig::Get();
  config.stall_timeout_seconds = 1;
  config.answer_notice_seconds = 1;
  config.action_answer_wait_seconds = 20;
  AppConfig::Set(config);
  emulator_.SetFault("SavedGameCover", Fault::Delay(3000));
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(WaitUntil([&] {
    return Text("upload_progress_text").startsWith("Still waiting for the supplier's answer...");
  })) << Text("upload_progress_text").toStdString();
  EXPECT_TRUE(Visible("common_loading"));
  ASSERT_TRUE(ToastShows(kOpSuccess));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(AcceptedUploads(), 1);

  // No answer within the action's own wait: a text of its own, and the cool-down all the same,
  // since the supplier took the whole archive (it keeps it) and may be replacing the save.
  WaitForNoToast();
  now_ += 181;
  config.action_answer_wait_seconds = 1;
  AppConfig::Set(config);
  emulator_.SetFault("SavedGameCover", Fault::Delay(4000));
  OpenUploadStylePage();
  Click("auto_detect_button");
  ASSERT_TRUE(ToastShows(
      "The supplier did not answer in time. The operation may still have been carried out; "
      "please check the server before trying again."));
  EXPECT_FALSE(Visible("common_loading"));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  EXPECT_EQ(AcceptedUploads(), 2);
}

TEST_F(SaveHubTest, RollbackListFailureShowsItsText) {
  const Fault faults[] = {Fault::ErrorCommon(500, "busy"), Fault::Body(200, "<html></html>"),
                          Fault::Drop()};
  for (const Fault& fault : faults) {
    WaitForNoToast();
    emulator_.SetFault("SavedGameList", fault);
    Click("save_setting_button");
    Click("restore_remote_btn");
    EXPECT_FALSE(Visible("save_setting_host"));
    EXPECT_TRUE(Visible("common_loading"));
    EXPECT_TRUE(ToastShows("Failed to get server archive!"));
    EXPECT_FALSE(Visible("common_loading"));
    EXPECT_FALSE(Visible("rollback_host"));
  }
  EXPECT_TRUE(Requests("SavedGameRollback").isEmpty());
}

TEST_F(SaveHubTest, EmptyRollbackListShowsTheLabelAndNoChoice) {
  emulator_.SetSaves({});
  Click("save_setting_button");
  Click("restore_remote_btn");
  ASSERT_TRUE(WaitUntil([&] { return Visible("rollback_host"); }));
  auto* list = Find<QScrollArea>("rollback_item_host")->widget();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->findChildren<QRadioButton*>().isEmpty());
  auto* empty = list->findChild<QLabel*>("rollback_empty_label");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "No save options available");
  EXPECT_FALSE(Find("choose_roolback_button")->isEnabled());
  window_->save_hub()->RollbackServerSave();  // nothing chosen: nothing is sent
  Click("cancel_rollback_button");
  EXPECT_FALSE(Visible("rollback_host"));
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameRollback").isEmpty());
}

TEST_F(SaveHubTest, RollbackSendsTheChosenSavesEncodedId) {
  const QList<SavedGame> saves = {{"<b>first</b>", "k3/Vx+9a=="},
                                  {"second save", "m7 p&q=r~*'()"},
                                  {"third", "plain-pwd_3.x"},
                                  {"empty id", ""}};
  emulator_.SetSaves(saves);
  auto open_page = [&] {
    Click("save_setting_button");
    Click("restore_remote_btn");
    ASSERT_TRUE(WaitUntil([&] { return Visible("rollback_host"); }));
  };
  auto options = [&] {
    return Find<QScrollArea>("rollback_item_host")->widget()->findChildren<QRadioButton*>();
  };
  // Opened twice, each save shows once, in the server's order, its name as plain text.
  open_page();
  Click("cancel_rollback_button2");
  open_page();
  ASSERT_EQ(options().size(), saves.size());
  for (int i = 0; i < saves.size(); ++i) {
    EXPECT_EQ(options()[i]->text(), saves[i].name);
    EXPECT_EQ(options()[i]->toolTip(), saves[i].name);
    EXPECT_EQ(options()[i]->property("userData").toString(), saves[i].pwd);
    EXPECT_EQ(options()[i]->property("group").toString(), "check_option");
  }
  EXPECT_FALSE(Find("choose_roolback_button")->isEnabled());
  Press(options()[1]);
  EXPECT_TRUE(Find("choose_roolback_button")->isEnabled());
  Press(options()[2]);
  EXPECT_FALSE(options()[1]->isChecked()) << "one choice at a time";

  // The warning cancelled during its count-down: nothing is sent.
  Click("choose_roolback_button");
  EXPECT_FALSE(Visible("rollback_host"));
  ASSERT_TRUE(Visible("popwarning_layout"));
  EXPECT_EQ(Text("warning_text"), LanguageText("res_rollback_warning"));
  EXPECT_FALSE(Find("ok_button")->isEnabled());
  EXPECT_TRUE(Text("ok_button").startsWith("confirm("));
  Click("cancel_button");
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameRollback").isEmpty());

  // A save whose id is empty cannot be chosen, so it is never sent.
  open_page();
  EXPECT_FALSE(options()[3]->isEnabled());
  Press(options()[3]);
  EXPECT_FALSE(options()[3]->isChecked());
  EXPECT_FALSE(Find("choose_roolback_button")->isEnabled());
  Click("cancel_rollback_button");
  EXPECT_TRUE(Requests("SavedGameRollback").isEmpty());

  // Confirmed: the call carries the encoded id, and the cool-down starts.
  open_page();
  Press(options()[1]);
  Click("choose_roolback_button");
  ConfirmAfterCountDown();
  EXPECT_TRUE(Visible("common_loading"));
  ASSERT_TRUE(ToastShows(kOpSuccess));
  const auto calls = Requests("SavedGameRollback");
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].body, "saved_game_pwd=m7%20p%26q%3Dr~*'()");
  EXPECT_TRUE(calls[0].violations.isEmpty()) << calls[0].violations.join("; ").toStdString();
  EXPECT_EQ(emulator_.State().value("last_rollback_pwd").toString(), "m7 p&q=r~*'()");
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
}

TEST_F(SaveHubTest, RollbackEntriesShowWhenEachSaveWasMadeAndMarkTheNewest) {
  emulator_.SetSaves({{"backup 2024-05-01 12:30:00", "a"},
                      {"autosave_2024_06_02_08_15_00", "b"},
                      {"manual save", "c"},
                      {"20240301090000", "d"}});
  Click("save_setting_button");
  Click("restore_remote_btn");
  ASSERT_TRUE(WaitUntil([&] { return Visible("rollback_host"); }));
  const auto options =
      Find<QScrollArea>("rollback_item_host")->widget()->findChildren<QRadioButton*>();
  ASSERT_EQ(options.size(), 4);
  struct Case {
    int index;
    QString shown;  // empty: no time label
    bool newest;
  };
  const Case cases[] = {{0, "2024-05-01 12:30", false},
                        {1, "2024-06-02 08:15 \u00b7 newest", true},
                        {2, "", false},
                        {3, "2024-03-01 09:00", false}};
  for (const Case& c : cases) {
    auto* time = options[c.index]->parentWidget()->findChild<QLabel*>("save_time_label");
    if (c.shown.isEmpty()) {
      EXPECT_EQ(time, nullptr) << c.index;
      continue;
    }
    ASSERT_NE(time, nullptr) << c.index;
    EXPECT_EQ(time->text(), c.shown) << c.index;
    EXPECT_EQ(time->property("newest").toBool(), c.newest) << c.index;
  }
}

TEST_F(SaveHubTest, FailedRollbackStartsTheCooldownToo) {
  emulator_.SetFault("SavedGameRollback", Fault::ErrorCommon(404, "gone"));
  Click("save_setting_button");
  Click("restore_remote_btn");
  ASSERT_TRUE(WaitUntil([&] { return Visible("rollback_host"); }));
  Press(Find<QScrollArea>("rollback_item_host")->widget()->findChildren<QRadioButton*>()[0]);
  Click("choose_roolback_button");
  ConfirmAfterCountDown();
  ASSERT_TRUE(ToastShows(kOpFailed));
  EXPECT_EQ(Requests("SavedGameRollback")[0].body, "saved_game_pwd=k3%2FVx%2B9a%3D%3D");
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
}

TEST_F(SaveHubTest, DeletionAsksCountsDownAndReportsItsResult) {
  // Cancelled during the count-down: nothing is sent.
  Click("save_setting_button");
  Click("clear_remote_btn");
  EXPECT_FALSE(Visible("save_setting_host"));
  ASSERT_TRUE(Visible("popwarning_layout"));
  EXPECT_EQ(Text("warning_text"), LanguageText("res_delete_save_warning_text"));
  EXPECT_EQ(Text("ok_button"), "Clean up now(3)");
  EXPECT_FALSE(Find("ok_button")->isEnabled());
  Click("cancel_button");
  test::SettleTasks();
  EXPECT_TRUE(Requests("DeleteOnFile").isEmpty());

  // Failed: the server's message, controls back, no cool-down.
  emulator_.SetFault("DeleteOnFile", Fault::ErrorCommon(500, "<i>Server busy</i>"));
  Click("save_setting_button");
  Click("clear_remote_btn");
  ConfirmAfterCountDown();
  EXPECT_TRUE(Visible("loading_layout_v"));
  EXPECT_FALSE(Find("content_tab")->isEnabled());
  ASSERT_TRUE(ToastShows("<i>Server busy</i>"));
  EXPECT_TRUE(Find("content_tab")->isEnabled());
  EXPECT_TRUE(Find("confirm_button")->isEnabled());
  EXPECT_FALSE(Visible("loading_layout_v"));
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);

  // Done: the success text and the cool-down.
  WaitForNoToast();
  emulator_.ClearFaults();
  Click("save_setting_button");
  Click("clear_remote_btn");
  ConfirmAfterCountDown();
  ASSERT_TRUE(ToastShows(LanguageText("res_delete_save_success")));
  EXPECT_EQ(emulator_.State().value("deletes").toInt(), 1);
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
  const auto calls = Requests("DeleteOnFile");
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[1].method, "DELETE");
  EXPECT_TRUE(calls[1].violations.isEmpty()) << calls[1].violations.join("; ").toStdString();
}

// The owner who works with the keyboard alone: Space opens the hub, Tab reaches each flow, the
// pop-up's count-down cannot be skipped with Enter, and once it ends the focused confirm button
// takes Enter; Esc leaves the pop-up without sending.
TEST_F(SaveHubTest, EveryFlowRunsFromTheKeyboardAloneAndEnterWaitsForTheCountDown) {
  auto key = [](Qt::Key pressed) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, pressed);
  };
  auto tab_to = [&](const char* name) {
    for (int i = 0; i < 20 && QApplication::focusWidget() != Find(name); ++i) key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Find(name)) << name;
  };
  auto open_hub = [&] {
    Find("refresh_memory_button")->setFocus();  // where Tab starts on the server page
    tab_to("save_setting_button");
    key(Qt::Key_Space);
    ASSERT_TRUE(Visible("save_setting_host"));
  };
  auto wait_out_count_down = [&] {
    ASSERT_TRUE(Visible("popwarning_layout"));
    EXPECT_FALSE(Find("ok_button")->isEnabled());
    key(Qt::Key_Return);  // during the count-down Enter confirms nothing
    ASSERT_TRUE(Visible("popwarning_layout"));
    ASSERT_TRUE(WaitUntil([&] { return Find("ok_button")->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), Find("ok_button"))
        << "the confirm button takes the focus when its count-down ends";
  };
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

  // Deletion: Esc during the count-down sends nothing; then Enter after it deletes.
  open_hub();
  tab_to("clear_remote_btn");
  key(Qt::Key_Space);
  ASSERT_TRUE(Visible("popwarning_layout"));
  key(Qt::Key_Escape);
  EXPECT_FALSE(Visible("popwarning_layout"));
  open_hub();
  tab_to("clear_remote_btn");
  key(Qt::Key_Space);
  wait_out_count_down();
  key(Qt::Key_Return);
  ASSERT_TRUE(ToastShows(LanguageText("res_delete_save_success")));
  EXPECT_EQ(Requests("DeleteOnFile").size(), 1);

  // Rollback: a save chosen with Space, the choice confirmed after the count-down.
  now_ += 3600;
  WaitForNoToast();
  emulator_.SetSaves({{"2024-05-01_10-00-00", "save-one"}});
  open_hub();
  tab_to("restore_remote_btn");
  key(Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return Visible("rollback_host"); }));
  auto* option =
      Find<QScrollArea>("rollback_item_host")->widget()->findChildren<QRadioButton*>().value(0);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), option) << "the page opens on the first save";
  key(Qt::Key_Space);
  EXPECT_TRUE(option->isChecked());
  tab_to("choose_roolback_button");
  key(Qt::Key_Space);
  wait_out_count_down();
  key(Qt::Key_Return);
  // The answer first: a rollback starts the cool-down whatever it says, from the time it comes.
  ASSERT_TRUE(WaitUntil([&] { return Requests("SavedGameRollback").size() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return !Visible("common_loading"); }));

  // Upload: both warnings answered from the keyboard reach the upload-style page.
  now_ += 3600;
  WaitForNoToast();
  open_hub();
  tab_to("upload_save_btn");
  key(Qt::Key_Space);
  ASSERT_TRUE(Visible("popwarning_layout"));
  EXPECT_EQ(QApplication::focusWidget(), Find("ok_button"));
  key(Qt::Key_Return);
  wait_out_count_down();
  key(Qt::Key_Return);
  EXPECT_TRUE(Visible("choose_local_path_host"));
  key(Qt::Key_Escape);
  EXPECT_FALSE(Visible("choose_local_path_host"));
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameCover").isEmpty());
}

TEST_F(SaveHubTest, CooldownRefusesEveryFlowAtItsFirstStep) {
  // Another of our programs restarted the server a moment ago.
  QString error;
  ASSERT_TRUE(
      WriteRestartRecord(restart_record_.filePath(QStringLiteral("last-restart")), now_, &error))
      << error.toStdString();
  now_ += 180;
  for (const char* button : {"upload_save_btn", "clear_remote_btn", "restore_remote_btn"}) {
    WaitForNoToast();
    Click("save_setting_button");
    Click(button);
    EXPECT_FALSE(Visible("save_setting_host")) << button;
    EXPECT_FALSE(Visible("popwarning_layout")) << button;
    EXPECT_FALSE(Visible("common_loading")) << button;
    EXPECT_TRUE(ToastShows(QString(kServerStarting) + " Server actions are possible again in 1 s."))
        << button;
  }
  test::SettleTasks();
  EXPECT_TRUE(Requests("SavedGameList").isEmpty());
  EXPECT_TRUE(Requests("DeleteOnFile").isEmpty());
  now_ += 1;
  Click("save_setting_button");
  Click("clear_remote_btn");
  EXPECT_TRUE(Visible("popwarning_layout"));
}

}  // namespace
}  // namespace quillet
