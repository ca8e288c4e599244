// The settings form and the configuration save in the real main window, offscreen, against the
// local supplier emulator: rows by type with the value from the local settings file over the
// default, the range check and refused texts, the dependencies, the mode selector's save button,
// the Custom save (exact text on the wire, the local file owner-only in the state folder), the
// presets byte for byte, the cool-down, failure texts, search, the change list, "back to default",
// and import and export through injected file choosers. Runs with its own HOME and XDG folders.
#include "gui/features/settings_form.h"
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/features/config_save.h"
#include "gui/features/save_hub.h"
#include "gui/features/settings_row.h"
#include "gui/main_window.h"
#include "gui/toolkit/file_dialogs.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/switch_button.h"
#include "settings/preset_identity.h"
#include "settings/shown_value.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"
#include "skin/zip_fixture.h"
#include "support/bounded_wait.h"
#include "support/file_bytes.h"
#include "support/logged_in_window.h"
#include "support/shipped_text.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <tuple>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;

constexpr char kSection[] = "[/Script/Pal.PalGameWorldSettings]";
const test::ShippedText kConnectionFailed{"res_err_server_conn"};
const test::ShippedText kUpdateOk{"res_update_config_ok"};
const test::ShippedText kRestarting{"res_err_server_starting"};
const QColor kRed = QColor::fromRgba(0xFFFF5B5B);

// The shipped catalogue read straight from the source tree, as an independent truth.
QJsonArray SourceCatalogue() {
  return QJsonDocument::fromJson(test::ReadAll(QUILLET_SOURCE_DIR "/skin/pal.json"))
      .object()
      .value("configs")
      .toArray();
}

// The catalogue keys an untouched Custom save adds to a local file holding `local_keys`: every
// key the file lacks, except the settings newer than old servers ("only_when_set").
QStringList AddedCatalogueKeys(const QStringList& local_keys) {
  QStringList added;
  for (const QJsonValue& item : SourceCatalogue()) {
    const QString key = item["key"].toString();
    if (!local_keys.contains(key) && !item["only_when_set"].toBool()) added << key;
  }
  return added;
}

// What a Custom save of an untouched form sends after a local file holding `local_pairs`: those
// pairs first, then every other catalogue key with its default, in catalogue order (the newer
// settings only when the file held them).
QString UntouchedCustomText(const QStringList& local_pairs) {
  QStringList pairs = local_pairs;
  QStringList local_keys;
  for (const QString& pair : local_pairs) local_keys << pair.section('=', 0, 0);
  const QStringList added = AddedCatalogueKeys(local_keys);
  for (const QJsonValue& item : SourceCatalogue()) {
    const QString key = item["key"].toString();
    if (added.contains(key)) pairs << key + "=" + item["default_value"].toString();
  }
  return QString(kSection) + "\r\nOptionSettings=(" + pairs.join(',') + ")";
}

// The shipped skin, built from the source folder by an independent ZIP writer, without `left_out`
// and with `added` entries.
QByteArray SkinArchiveWithout(const QStringList& left_out,
                              const QList<testing::ZipFixtureEntry>& added = {}) {
  const QDir root(QUILLET_SOURCE_DIR "/skin");
  QList<testing::ZipFixtureEntry> entries;
  QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString name = root.relativeFilePath(files.next());
    if (left_out.contains(name) || name == "CMakeLists.txt") continue;
    entries.append({name, test::ReadAll(root.filePath(name))});
  }
  entries += added;
  return testing::MakeZip(entries);
}

QString StateFolder() { return qEnvironmentVariable("XDG_STATE_HOME") + "/quillet"; }
QString LocalFile() { return StateFolder() + "/VardoPalServerConfig.ini"; }

class SettingsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WindowApplication();
    // Never the user's own folders: CTest gives this program its own.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"})
      ASSERT_TRUE(qEnvironmentVariable(name).startsWith(SETTINGS_TEST_HOME)) << name;
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::PointServiceAt(emulator_);
    // Each test has a state folder of its own, without the program's folder in it: CTest runs
    // tests of this program at the same time.
    ASSERT_TRUE(files_.isValid());
    saved_state_home_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QDir(files_.path()).filePath("state").toUtf8());
  }

  void TearDown() override {
    window_.reset();
    qputenv("XDG_STATE_HOME", saved_state_home_);
  }

  void WriteLocalFile(const QStringList& pairs) {
    ASSERT_TRUE(QDir().mkpath(StateFolder()));
    QFile::setPermissions(StateFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(LocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString("%1\r\nOptionSettings=(%2)\r\n").arg(kSection, pairs.join(',')).toUtf8());
  }

  void OpenWindow() {
    MainWindow::Options options;
    options.base.link_to_host = false;
    options.wall_clock = [this] { return now_; };
    options.restart_record_file = restart_record_.filePath(QStringLiteral("last-restart"));
    options.toast_duration_ms = 60000;  // a toast stays until the next one
    if (!real_file_dialogs_) {
      options.settings_form.choose_import_file = [this](QWidget*) { return import_path_; };
      options.settings_form.choose_export_file = [this](QWidget*) { return export_path_; };
    }
    window_ = std::make_unique<MainWindow>(options);
    ASSERT_TRUE(window_->Create());
    window_->show();
  }

  void LogIn() { test::LogIn(window_.get(), emulator_.serial()); }

  // Opens the window, logs in and shows the Custom form.
  void OpenCustomForm() {
    OpenWindow();
    LogIn();
    Click("mode_custom_option");
    ASSERT_EQ(form()->rows().size(), SourceCatalogue().size());
  }

  template <typename Control = QWidget>
  Control* Find(const char* name) const {
    return test::FindControl<Control>(window_.get(), name);
  }

  SettingsForm* form() const { return window_->settings_form(); }
  SettingsRow* Row(const char* key) const {
    SettingsRow* row = form()->Row(QString::fromLatin1(key));
    EXPECT_NE(row, nullptr) << key;
    return row;
  }
  bool SaveEnabled() const { return Find("save_button")->isEnabled(); }

  void Type(const char* key, const QString& text) {
    QLineEdit* field = Row(key)->value_field();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }

  // A real click on the control named `name`.
  void Click(const char* name) { QTest::mouseClick(Find(name), Qt::LeftButton); }

  // One notch of the mouse wheel (down for a negative `notches`) at `at` in `over`, given to the
  // window as the desktop gives it: the window finds the widget under the pointer.
  void Wheel(QWidget* over, QPoint at, int notches) {
    const QPoint in_window = over->mapTo(window_.get(), at);
    QWheelEvent wheel(in_window, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As from the desktop: a wheel turn a widget ignores goes on to its parents.
    // (sendEvent would take that mark away, as QTest's own input does not).
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(window_->windowHandle(), &wheel);
  }

  // Presses Tab until `target` holds the focus; the widgets that held it on the way, in order.
  QList<QWidget*> TabUntil(QWidget* target, int limit = 1000) {
    QList<QWidget*> visited;
    for (int i = 0; i < limit && window_->focusWidget() != target; ++i) {
      QWidget* focus = window_->focusWidget() ? window_->focusWidget() : window_.get();
      QTest::keyClick(focus, Qt::Key_Tab);
      visited << window_->focusWidget();
    }
    EXPECT_EQ(window_->focusWidget(), target) << target->objectName().toStdString();
    return visited;
  }

  // Enter on the focused control.
  void PressEnter() { QTest::keyClick(window_->focusWidget(), Qt::Key_Return); }

  // The window as the active one, as after a click on it: focus and keys go to it.
  void Activate() {
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  QString Toast() const { return Find<QLabel>("floating_text")->text(); }
  bool ToastShows(const QString& text) {
    return test::WaitFor([&] { return Find("floating_text")->isVisible() && Toast() == text; },
                         10000, 2);
  }

  int ConfigUpdates() const { return emulator_.State().value("config_updates").toInt(); }
  QByteArray LastConfig() const {
    return QByteArray::fromBase64(
        emulator_.State().value("last_config_base64").toString().toLatin1());
  }

  // Save, confirm, and wait for the answer's toast.
  void SaveAndConfirm(const QString& expected_toast) {
    Click("save_button");
    ASSERT_TRUE(Find("popwarning_layout")->isVisible());
    ASSERT_EQ(Find<QLabel>("warning_text")->text(), LanguageText("res_save_config_tip"));
    ASSERT_EQ(Find<QAbstractButton>("ok_button")->text(), "Configure now");
    Find<QLabel>("floating_text")->hide();  // the answer's toast, not an earlier one
    Click("ok_button");
    EXPECT_FALSE(Find("popwarning_layout")->isVisible());
    EXPECT_TRUE(ToastShows(expected_toast)) << Toast().toStdString();
  }

  SupplierEmulator emulator_;
  QTemporaryDir files_;
  QByteArray saved_state_home_;
  QString import_path_;
  QString export_path_;
  bool real_file_dialogs_ = false;  // the system's choosers instead of the injected paths
  qint64 now_ = 1'700'000'000;
  QTemporaryDir restart_record_;  // this test's own record of the last restart
  std::unique_ptr<MainWindow> window_;
};

TEST_F(SettingsFormTest, EveryRowShowsTheLocalValueOverTheDefaultByType) {
  WriteLocalFile({"ServerName=\"Friends Only\"", "ExpRate=2.5", "bIsPvP=true", "DeathPenalty=Item",
                  "RandomizerType=2", "bEnableInvaderEnemy=False"});
  OpenCustomForm();
  const QJsonArray catalogue = SourceCatalogue();
  const QJsonObject help =
      QJsonDocument::fromJson(test::ReadAll(QUILLET_SOURCE_DIR "/skin/pal_help_en.json")).object();
  ASSERT_EQ(help.size(), catalogue.size());
  int counts[4] = {0, 0, 0, 0};
  for (int i = 0; i < catalogue.size(); ++i) {
    const QJsonObject item = catalogue[i].toObject();
    SettingsRow* row = form()->rows()[i];
    const int type = item["type"].toInt();
    ASSERT_GE(type, 0);
    ASSERT_LE(type, 3);
    ++counts[type];
    EXPECT_EQ(row->key(), item["key"].toString());
    EXPECT_EQ(row->name_text(), item["name"].toString());
    EXPECT_EQ(row->size(), QSize(492, 44));
    EXPECT_TRUE(row->IsValid()) << row->key().toStdString();
    EXPECT_EQ(row->value_field() != nullptr, type == 0);
    EXPECT_EQ(row->switch_control() != nullptr, type == 1);
    EXPECT_EQ(row->drop_down() != nullptr, type == 2);
    EXPECT_EQ(row->check_boxes().size(), type == 3 ? item["drop_values"].toArray().size() : 0);
    const QString range = item["allowed_range"].toString();
    EXPECT_EQ(row->range_hint() != nullptr, type == 0 && !range.isEmpty());
    if (row->range_hint()) {
      // Without trailing zeros, and never cut off.
      EXPECT_EQ(row->range_hint()->toolTip(), "Range: " + ShownRangeText(range));
      EXPECT_EQ(row->range_hint()->text(), row->range_hint()->toolTip());
      EXPECT_GE(row->range_hint()->width(),
                row->range_hint()->fontMetrics().horizontalAdvance(row->range_hint()->text()))
          << row->key().toStdString();
    }
    // The setting's help text from the skin.
    EXPECT_TRUE(row->toolTip().endsWith(": " + help.value(item["key"].toString()).toString()))
        << row->toolTip().toStdString();
  }
  EXPECT_EQ(counts[0], 52 + 20);
  EXPECT_EQ(counts[1], 33 + 9);
  EXPECT_EQ(counts[2], 3 + 1);
  EXPECT_EQ(counts[3], 1);

  struct Case {
    const char* key;
    QString shown;  // field text, "on"/"off", or the drop-down's choice text
  };
  const Case cases[] = {
      {"ServerName", "Friends Only"},  // quotes stripped
      {"ServerDescription", ""},
      {"ExpRate", "2.5"},
      {"DayTimeSpeedRate", "1"},  // the default 1.000000, without trailing zeros
      {"RCONPort", "25575"},
      {"bIsPvP", "on"},                // "true" in any case
      {"bEnableInvaderEnemy", "off"},  // the file over the default "True"
      {"bHardcore", "off"},
      {"bEnableFastTravel", "on"},
      {"DeathPenalty", "Item"},
      {"Difficulty", "Custom"},  // default "None" is the choice "Custom"
      {"RandomizerType", "Completely Random"},
  };
  for (const Case& c : cases) {
    SettingsRow* row = Row(c.key);
    QString shown;
    if (row->value_field()) shown = row->value_field()->text();
    if (row->switch_control()) shown = row->switch_control()->isChecked() ? "on" : "off";
    if (row->drop_down()) shown = row->drop_down()->currentText();
    EXPECT_EQ(shown, c.shown) << c.key;
  }
  EXPECT_EQ(Row("DayTimeSpeedRate")->range_hint()->text(), "Range: 0.1 \u2013 5");
  // Shown without its zeros, written as it was read while the owner leaves it alone.
  EXPECT_EQ(Row("DayTimeSpeedRate")->GetKeyValue()->value, "1.000000");
  EXPECT_TRUE(SaveEnabled());

  // Chosen again, the form is not built again.
  SettingsRow* first = form()->rows().first();
  Click("mode_normal_option");
  Click("mode_custom_option");
  EXPECT_EQ(form()->rows().first(), first);
}

TEST_F(SettingsFormTest, StoredValuesTheFormRefusesShowRedAtOnce) {
  WriteLocalFile(
      {"DayTimeSpeedRate=9", "RCONPort=1;x", "bIsPvP=yes", "DeathPenalty=Bogus", "ExpRate=2"});
  OpenCustomForm();
  for (const char* key : {"DayTimeSpeedRate", "RCONPort", "bIsPvP", "DeathPenalty"}) {
    EXPECT_FALSE(Row(key)->IsValid()) << key;
    EXPECT_EQ(Row(key)->border_colour(), kRed) << key;
  }
  EXPECT_TRUE(Row("ExpRate")->IsValid());
  EXPECT_EQ(Row("DeathPenalty")->drop_down()->currentIndex(), -1);
  EXPECT_FALSE(SaveEnabled());
  for (const char* key : {"DayTimeSpeedRate", "RCONPort", "bIsPvP", "DeathPenalty"})
    QTest::mouseClick(Row(key)->reset_button(), Qt::LeftButton);
  EXPECT_TRUE(SaveEnabled());
}

TEST_F(SettingsFormTest, RefusedTextsTurnTheRowRedAndDisableSaveUntilFixed) {
  OpenCustomForm();
  struct Case {
    const char* key;
    QString bad;
    QString good;
  };
  const Case cases[] = {
      {"DayTimeSpeedRate", "5.0000001", "5"},
      {"DayTimeSpeedRate", "", "0.1"},
      {"DayTimeSpeedRate", "1 ", "1"},
      {"BaseCampMaxNum", "99", "100"},
      {"RCONPort", "1,bIsPvP=True", "25575"},                         // numbers only
      {"ServerName", "a\",AdminPassword=\"x", "a, AdminPassword x"},  // no quote in a string
  };
  for (const Case& c : cases) {
    SettingsRow* row = Row(c.key);
    Type(c.key, c.bad);
    EXPECT_FALSE(row->IsValid()) << c.key << " " << c.bad.toStdString();
    EXPECT_EQ(row->border_colour(), kRed);
    EXPECT_EQ(row->value_field()->palette().color(QPalette::Text), kRed);
    EXPECT_FALSE(SaveEnabled()) << c.key;
    // A preset does not care; back on Custom the form's state returns.
    Click("mode_hard_option");
    EXPECT_TRUE(SaveEnabled());
    Click("mode_custom_option");
    EXPECT_FALSE(SaveEnabled());

    Type(c.key, c.good);
    EXPECT_TRUE(row->IsValid()) << c.key << " " << c.good.toStdString();
    EXPECT_EQ(row->border_colour(), QColor::fromRgba(SettingsRow::kValidBorder));
    EXPECT_EQ(row->value_field()->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_TRUE(SaveEnabled()) << c.key;
  }
  // A refused string value is never sent, even when the click reaches the save.
  Type("ServerName", "a\",AdminPassword=\"x");
  window_->UpdateConfig();
  EXPECT_TRUE(ToastShows(LanguageText("res_config_invalid")));
  EXPECT_EQ(ConfigUpdates(), 0);
  EXPECT_FALSE(QFile::exists(LocalFile()));
}

TEST_F(SettingsFormTest, ControllingRowsEnableAndDisableTheirDependentsBothWays) {
  OpenCustomForm();
  auto expect_enabled = [&](const char* key, bool enabled) {
    SettingsRow* row = Row(key);
    EXPECT_EQ(row->IsRowEnabled(), enabled) << key;
    EXPECT_EQ(row->value_control()->isEnabled(), enabled) << key;
    EXPECT_EQ(row->label_colour(), QColor::fromRgba(enabled ? 0xFFFFFFFF : 0xFF6B6459)) << key;
    EXPECT_EQ(row->background_colour(),
              QColor::fromRgba(enabled ? SettingsRow::kEnabledBackground
                                       : SettingsRow::kDisabledBackground))
        << key;
  };
  const char* pvp_rows[] = {"bDisplayPvPItemNumOnWorldMap_Player",
                            "bDisplayPvPItemNumOnWorldMap_BaseCamp"};
  SwitchButton* pvp = Row("bIsPvP")->switch_control();
  ASSERT_FALSE(pvp->isChecked());
  for (const char* key : pvp_rows) expect_enabled(key, false);
  QTest::mouseClick(pvp, Qt::LeftButton, {}, pvp->rect().center());
  ASSERT_TRUE(pvp->isChecked());
  for (const char* key : pvp_rows) expect_enabled(key, true);
  QTest::mouseClick(pvp, Qt::LeftButton, {}, pvp->rect().center());
  for (const char* key : pvp_rows) expect_enabled(key, false);
  expect_enabled("bCharacterRecreateInHardcore", false);
  Row("bHardcore")->switch_control()->setChecked(true);
  expect_enabled("bCharacterRecreateInHardcore", true);

  QComboBox* randomizer = Row("RandomizerType")->drop_down();
  const std::pair<int, bool> choices[] = {{0, false}, {1, true}, {0, false}, {2, true}};
  for (const auto& [index, enabled] : choices) {
    randomizer->setCurrentIndex(index);
    expect_enabled("RandomizerSeed", enabled);
    expect_enabled("bIsRandomizerPalLevelRandom", enabled);
  }
  // A red row that its controller then disables still keeps Save off; a disabled row is sent.
  Type("RandomizerSeed", "bad\"seed");
  randomizer->setCurrentIndex(0);
  EXPECT_FALSE(SaveEnabled());
  Row("RandomizerSeed")->value_field()->setText("4242");  // greyed out: no typing
  EXPECT_TRUE(SaveEnabled());
  EXPECT_FALSE(Row("RandomizerSeed")->value_control()->isEnabled());
  EXPECT_EQ(form()->ListForSave().FindValue("RandomizerSeed"), "\"4242\"");
}

TEST_F(SettingsFormTest, CustomSaveSendsTheExactTextAndWritesTheLocalFileOwnerOnly) {
  const QStringList local = {"PublicPort=8211", "CrossplayPlatforms=(Steam,Xbox,PS5,Mac)",
                             "ExpRate=1.000000", "ServerName=\"Old name\""};
  WriteLocalFile(local);
  OpenCustomForm();
  Type("ExpRate", "2.5");
  Type("ServerName", "New, name");
  EXPECT_TRUE(Row("ExpRate")->changed_mark_shown());
  EXPECT_FALSE(Row("PalCaptureRate")->changed_mark_shown());

  Click("save_button");
  // The change list above the question: the two edits, then a count of the catalogue keys the
  // file lacked, which go with their default values.
  const QStringList lines = window_->config_save()->change_list_text().split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], "What will change:");
  EXPECT_EQ(lines[1], "Exp Rate: 1 \u2192 2.5");  // as the form shows the values
  EXPECT_EQ(lines[2], "Server Name: Old name \u2192 New, name");
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(
      lines[3],
      QString("%1 settings not yet in the local settings file are sent with "
              "their default values")
          .arg(AddedCatalogueKeys({"PublicPort", "CrossplayPlatforms", "ExpRate", "ServerName"})
                   .size()));
  EXPECT_TRUE(Find("config_change_list")->isVisible());
  Click("cancel_button");
  EXPECT_FALSE(Find("config_change_list")->isVisible());
  test::SettleTasks();
  EXPECT_EQ(ConfigUpdates(), 0);  // cancelled: nothing sent, nothing written
  EXPECT_EQ(test::ReadAll(LocalFile()).count("Old name"), 1);

  emulator_.SetFault("ConfigUpdate", Fault::Delay(300));
  Click("save_button");
  Click("ok_button");
  // The busy strip while the call runs.
  EXPECT_FALSE(Find("content_tab")->isEnabled());
  EXPECT_FALSE(Find("confirm_button")->isEnabled());
  EXPECT_TRUE(Find("loading_layout_v")->isVisible());
  ASSERT_TRUE(ToastShows(kUpdateOk));
  EXPECT_TRUE(Find("content_tab")->isEnabled());
  EXPECT_FALSE(Find("loading_layout_v")->isVisible());
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);

  QStringList sent_pairs = local;
  sent_pairs[2] = "ExpRate=2.5";
  sent_pairs[3] = "ServerName=\"New, name\"";
  const QString expected = UntouchedCustomText(sent_pairs);
  EXPECT_EQ(QString::fromUtf8(LastConfig()), expected);
  const auto journal = emulator_.Journal();
  ASSERT_FALSE(journal.isEmpty());
  EXPECT_EQ(journal.last().endpoint, "ConfigUpdate");
  EXPECT_TRUE(journal.last().violations.isEmpty())
      << journal.last().violations.join("; ").toStdString();

  // The local file: in the state folder, owner-only, holding the sent option list.
  struct stat file_stat {};
  ASSERT_EQ(stat(QFile::encodeName(LocalFile()).constData(), &file_stat), 0);
  EXPECT_EQ(file_stat.st_mode & 0777, 0600u);
  const QString written = QString::fromUtf8(test::ReadAll(LocalFile()));
  EXPECT_TRUE(written.contains(expected.section("\r\n", 1))) << written.toStdString();
  EXPECT_FALSE(Row("ExpRate")->changed_mark_shown());  // saved: nothing changed now

  // A second save within the cool-down is refused without a question.
  now_ += 180;
  Click("save_button");
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_TRUE(ToastShows(QString(kRestarting) + " Server actions are possible again in 1 s."));
  EXPECT_EQ(ConfigUpdates(), 1);
  // After it, an untouched form has nothing to change.
  now_ += 1;
  Click("save_button");
  EXPECT_EQ(window_->config_save()->change_list_text(), "What will change:\nNo changes");
  Click("close_warning");
}

TEST_F(SettingsFormTest, FirstCustomSaveSendsTheCatalogueInOrderAndCreatesTheLocalFile) {
  OpenCustomForm();
  SaveAndConfirm(kUpdateOk);
  const QString expected = UntouchedCustomText({});
  EXPECT_EQ(QString::fromUtf8(LastConfig()), expected);
  EXPECT_EQ(expected.count('='), AddedCatalogueKeys({}).size() + 1);
  EXPECT_EQ(AddedCatalogueKeys({}).size(), 88);  // the settings every game version knows
  EXPECT_TRUE(QString::fromUtf8(test::ReadAll(LocalFile())).contains(expected.section("\r\n", 1)));
  struct stat folder_stat {};
  ASSERT_EQ(stat(QFile::encodeName(StateFolder()).constData(), &folder_stat), 0);
  EXPECT_EQ(folder_stat.st_mode & 0777, 0700u);
}

TEST_F(SettingsFormTest, EachPresetIsSentByteForByteAndLeavesTheFormAndFileAlone) {
  OpenCustomForm();
  Type("ExpRate", "3");
  const char* options[] = {"mode_normal_option", "mode_casual_option", "mode_hard_option"};
  for (int i = 0; i < 3; ++i) {
    Find<QAbstractButton>(options[i])->click();
    SaveAndConfirm(kUpdateOk);
    const QByteArray shipped =
        test::ReadAll(QStringLiteral(QUILLET_SOURCE_DIR "/skin/PalWorldSettings%1.ini").arg(i + 1));
    ASSERT_FALSE(shipped.isEmpty());
    EXPECT_EQ(LastConfig(), shipped) << options[i];
    // Without a local settings file, the preset resets who the server is, and says so.
    EXPECT_TRUE(window_->config_save()->change_list_text().startsWith(
        LanguageText("res_preset_resets_identity") + "\n"));
    now_ += 181;
  }
  EXPECT_EQ(ConfigUpdates(), 3);
  EXPECT_FALSE(QFile::exists(LocalFile()));
  EXPECT_EQ(Row("ExpRate")->value_field()->text(), "3");
}

TEST_F(SettingsFormTest, AnUnreadablePresetOrAnEmptyListIsNeverSent) {
  struct Restore {
    ~Restore() { SetSkinArchive(EmbeddedSkinArchive()); }
  } restore;
  ASSERT_TRUE(SetSkinArchive(SkinArchiveWithout({"PalWorldSettings1.ini", "pal.json"})));
  OpenWindow();
  LogIn();
  SaveAndConfirm(LanguageText("res_preset_unreadable"));  // Normal mode

  // No catalogue and no local file: the Custom form has no rows and nothing to send.
  Click("mode_custom_option");
  EXPECT_TRUE(form()->rows().isEmpty());
  SaveAndConfirm(LanguageText("res_config_empty"));
  EXPECT_EQ(ConfigUpdates(), 0);
  EXPECT_FALSE(QFile::exists(LocalFile()));
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);

  // The other presets still go.
  Click("mode_casual_option");
  SaveAndConfirm(kUpdateOk);
  EXPECT_EQ(LastConfig(), test::ReadAll(QUILLET_SOURCE_DIR "/skin/PalWorldSettings2.ini"));
}

TEST_F(SettingsFormTest, APresetWithoutSettingsIsNeverSent) {
  struct Restore {
    ~Restore() { SetSkinArchive(EmbeddedSkinArchive()); }
  } restore;
  // Not empty, but nothing quillet-cli would send either.
  ASSERT_TRUE(SetSkinArchive(SkinArchiveWithout(
      {"PalWorldSettings1.ini"},
      {{"PalWorldSettings1.ini", "[/Script/Pal.PalGameWorldSettings]\r\nOptionSettings=()\r\n"}})));
  OpenWindow();
  LogIn();
  SaveAndConfirm(LanguageText("res_preset_unreadable"));  // Normal mode
  EXPECT_EQ(ConfigUpdates(), 0);
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
}

// The local settings file keeps the owner's values for the next start: a Custom save that cannot
// write it sends nothing and leaves the form unsaved. Once it can, the existing state folder
// (made with the usual mode, as the log makes it) is narrowed to owner-only.
TEST_F(SettingsFormTest, ACustomSaveTheLocalFileCannotKeepIsNotSent) {
  // A folder where the local settings file belongs: it cannot be replaced (the tests run as root:
  // a mode would not stop it).
  ASSERT_TRUE(QDir().mkpath(LocalFile()));
  OpenCustomForm();
  Type("ExpRate", "2.5");
  SaveAndConfirm(LanguageText("res_local_settings_unwritten"));
  EXPECT_EQ(LanguageText("res_local_settings_unwritten"),
            "The settings could not be kept on this computer, so nothing was sent.");
  test::SettleTasks();
  EXPECT_EQ(ConfigUpdates(), 0);
  for (const auto& entry : emulator_.Journal()) EXPECT_NE(entry.endpoint, "ConfigUpdate");
  EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
  EXPECT_TRUE(Row("ExpRate")->changed_mark_shown());  // still unsaved
  EXPECT_TRUE(QFileInfo(LocalFile()).isDir());

  ASSERT_TRUE(QDir(LocalFile()).removeRecursively());
  ASSERT_EQ(chmod(QFile::encodeName(StateFolder()).constData(), 0755), 0);
  SaveAndConfirm(kUpdateOk);
  EXPECT_EQ(ConfigUpdates(), 1);
  EXPECT_TRUE(LastConfig().contains(",ExpRate=2.5,"));
  EXPECT_FALSE(Row("ExpRate")->changed_mark_shown());
  struct stat folder_stat {};
  ASSERT_EQ(stat(QFile::encodeName(StateFolder()).constData(), &folder_stat), 0);
  EXPECT_EQ(folder_stat.st_mode & 0777, 0700u);
  EXPECT_TRUE(test::ReadAll(LocalFile()).contains(",ExpRate=2.5,"));
}

TEST_F(SettingsFormTest, FailuresShowTheirTextAndKeepTheCooldownOpen) {
  OpenWindow();
  LogIn();
  struct Case {
    Fault fault;
    QString shown;
  };
  const Case cases[] = {
      {Fault::ErrorCommon(500, "<b>Busy</b> &amp; later"), "<b>Busy</b> &amp; later"},
      {Fault::ErrorCommon(500, ""), kConnectionFailed},
      {Fault::Html(502), kConnectionFailed},
      {Fault::Empty(500), kConnectionFailed},
  };
  for (const Case& c : cases) {
    Find<QLabel>("floating_text")->hide();
    emulator_.SetFault("ConfigUpdate", c.fault);
    SaveAndConfirm(c.shown);
    EXPECT_EQ(Find<QLabel>("floating_text")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(Find("content_tab")->isEnabled());
    EXPECT_EQ(window_->cooldown().last_restart_time(), 0);
  }
  // A connection dropped after the whole request went out: the settings may have been applied
  // and the server may be restarting, so the cool-down starts.
  Find<QLabel>("floating_text")->hide();
  emulator_.SetFault("ConfigUpdate", Fault::Drop());
  SaveAndConfirm(LanguageText("res_err_no_answer"));
  EXPECT_EQ(window_->cooldown().last_restart_time(), now_);
}

TEST_F(SettingsFormTest, SearchFiltersRowsWithoutTouchingValuesAndEscClears) {
  OpenCustomForm();
  Type("ExpRate", "0");  // invalid, and stays so while hidden
  auto* search = Find<QLineEdit>("settings_search_edit");
  const struct {
    QString typed;
    QString needle;
  } cases[] = {{"pvp", "pvp"}, {"RATE", "rate"}, {"Seed", "seed"}, {"zzz", "zzz"}};
  for (const auto& c : cases) {
    search->clear();
    QTest::keyClicks(search, c.typed);
    QStringList expected;
    for (const QJsonValue& item : SourceCatalogue())
      if (item["name"].toString().contains(c.needle, Qt::CaseInsensitive) ||
          item["key"].toString().contains(c.needle, Qt::CaseInsensitive))
        expected << item["key"].toString();
    QStringList shown;
    for (SettingsRow* row : form()->rows())
      if (!row->isHidden()) shown << row->key();
    EXPECT_EQ(shown, expected) << c.typed.toStdString();
    EXPECT_EQ(Find("settings_no_match")->isHidden(), !expected.isEmpty());
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(Row("ExpRate")->value_field()->text(), "0");
  }
  QTest::keyClick(search, Qt::Key_Escape);
  EXPECT_TRUE(search->text().isEmpty());
  for (SettingsRow* row : form()->rows()) EXPECT_FALSE(row->isHidden());
  EXPECT_TRUE(Find("settings_no_match")->isHidden());
}

TEST_F(SettingsFormTest, BackToDefaultAndTheChangedMark) {
  WriteLocalFile({"ExpRate=4", "bIsPvP=True", "DeathPenalty=None", "ServerName=\"Mine\""});
  OpenCustomForm();
  struct Case {
    const char* key;
    QString default_written;
  };
  const Case cases[] = {{"ExpRate", "1.000000"},
                        {"bIsPvP", "False"},
                        {"DeathPenalty", "Item"},
                        {"ServerName", "\"Default Palworld Server\""}};
  for (const Case& c : cases) {
    SettingsRow* row = Row(c.key);
    EXPECT_FALSE(row->changed_mark_shown()) << c.key;  // as the local file held it
    QTest::mouseClick(row->reset_button(), Qt::LeftButton);
    EXPECT_EQ(row->GetKeyValue()->value, c.default_written) << c.key;
    EXPECT_TRUE(row->changed_mark_shown()) << c.key;
  }
  // bIsPvP back to off disables its dependents again.
  EXPECT_FALSE(Row("bDisplayPvPItemNumOnWorldMap_Player")->IsRowEnabled());
  Type("ExpRate", "4");
  EXPECT_FALSE(Row("ExpRate")->changed_mark_shown());
}

TEST_F(SettingsFormTest, ImportShowsTheFileSendsNothingAndExportRoundTrips) {
  WriteLocalFile({"PublicPort=8211", "ExpRate=1.000000"});
  OpenCustomForm();
  const QString imported = files_.filePath("PalWorldSettings.ini");
  {
    QFile file(imported);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kSection) +
               "\r\nOptionSettings=(ServerName=\"Imported, server\",ExpRate=abc,"
               "DeathPenalty=Bogus,bIsPvP=True,PublicIP=\"1.2.3.4\","
               "CrossplayPlatforms=(Steam,Xbox,PS5,Mac))\r\n");
  }
  import_path_ = imported;
  Click("settings_import_button");
  EXPECT_TRUE(
      ToastShows("Read 6 settings from the file. Check them, then press Save to send them. "
                 "Outside their range or choices, kept as written and shown in red (2): "
                 "ExpRate, DeathPenalty."))
      << Toast().toStdString();
  EXPECT_EQ(Row("ServerName")->value_field()->text(), "Imported, server");
  EXPECT_FALSE(Row("ExpRate")->IsValid());
  EXPECT_FALSE(Row("DeathPenalty")->IsValid());  // no such choice: shown as refused
  EXPECT_EQ(Row("DeathPenalty")->drop_down()->currentIndex(), -1);
  EXPECT_TRUE(Row("bIsPvP")->switch_control()->isChecked());
  EXPECT_TRUE(Row("bDisplayPvPItemNumOnWorldMap_Player")->IsRowEnabled());
  EXPECT_FALSE(SaveEnabled());
  EXPECT_EQ(ConfigUpdates(), 0);

  // A refused value is not exported either.
  export_path_ = files_.filePath("refused.ini");
  Click("settings_export_button");
  EXPECT_TRUE(ToastShows("Correct the settings shown in red before exporting (ExpRate)."));
  EXPECT_FALSE(QFile::exists(export_path_));

  Type("ExpRate", "2");
  Row("DeathPenalty")->drop_down()->setCurrentIndex(1);
  EXPECT_TRUE(SaveEnabled());

  // Export, import the exported file, export again: the same file.
  export_path_ = files_.filePath("first.ini");
  Click("settings_export_button");
  EXPECT_TRUE(ToastShows("The settings were exported."));
  const QByteArray first = test::ReadAll(export_path_);
  ASSERT_TRUE(first.startsWith(QByteArray(kSection) + "\r\nOptionSettings=("));
  import_path_ = export_path_;
  Click("settings_import_button");
  export_path_ = files_.filePath("second.ini");
  Click("settings_export_button");
  EXPECT_EQ(test::ReadAll(export_path_), first);

  // The Custom save sends what was exported; unknown keys of the import are kept.
  SaveAndConfirm(kUpdateOk);
  const QString sent = QString::fromUtf8(LastConfig());
  const QString exported_line = QString::fromUtf8(first).section("\r\n", 1, 1).trimmed();
  EXPECT_EQ(sent.section("\r\n", 1), exported_line);
  EXPECT_TRUE(sent.contains(",PublicIP=\"1.2.3.4\","));
  // The newest settings go because the import gave them; CrossplayPlatforms is the last row set.
  EXPECT_TRUE(sent.endsWith(",CrossplayPlatforms=(Steam,Xbox,PS5,Mac))"));
  EXPECT_TRUE(sent.contains("OptionSettings=(PublicPort=8211,ExpRate=2,"));

  // A file that is not a settings file changes nothing.
  import_path_ = files_.filePath("missing.ini");
  Click("settings_import_button");
  EXPECT_TRUE(test::WaitFor([&] { return Toast().startsWith("The file could not be imported: "); },
                            5000, 2));
  EXPECT_EQ(Row("ExpRate")->value_field()->text(), "2");
}

TEST(ObservableControls, SwitchesReportBothWaysAndRadioOptionsOnlyBeingChosen) {
  test::WindowApplication();
  QWidget parent;
  auto* switch_button = new SwitchButton(&parent);
  auto* radio_a = new QRadioButton(&parent);
  auto* radio_b = new QRadioButton(&parent);
  auto* grouped_a = new QPushButton(&parent);
  auto* grouped_b = new QPushButton(&parent);
  QButtonGroup group;
  for (QPushButton* button : {grouped_a, grouped_b}) {
    button->setCheckable(true);
    group.addButton(button);
  }
  group.setExclusive(true);
  QMap<QAbstractButton*, int> reports;
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           switch_button, radio_a, radio_b, grouped_a, grouped_b})
    Subscribe(button, "selectchanged", [&reports, button] { ++reports[button]; });

  switch_button->click();  // on
  switch_button->click();  // off
  EXPECT_EQ(reports.value(switch_button), 2);
  radio_a->click();
  radio_b->click();  // radio_a turns off without a report
  EXPECT_EQ(reports.value(radio_a), 1);
  EXPECT_EQ(reports.value(radio_b), 1);
  grouped_a->click();
  grouped_b->click();
  EXPECT_EQ(reports.value(grouped_a), 1);
  EXPECT_EQ(reports.value(grouped_b), 1);
}

// The check boxes of CrossplayPlatforms under their group's heading: an untouched row sends
// nothing, a changed one sends the game's list, the saved value comes back checked, a row with no
// platform is refused, and a set in another order is kept as written.
TEST_F(SettingsFormTest, CrossplayPlatformsCheckBoxesRoundTrip) {
  OpenCustomForm();
  QLabel* heading = form()->GroupHeading("res_group_network");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), "Network and access");
  EXPECT_EQ(heading->objectName(), "settings_group_res_group_network");
  SettingsRow* row = Row("CrossplayPlatforms");
  const QList<QCheckBox*> boxes = row->check_boxes();
  ASSERT_EQ(boxes.size(), 4);
  QStringList texts;
  for (QCheckBox* box : boxes) {
    texts << box->text();
    EXPECT_TRUE(box->isChecked());
  }
  EXPECT_EQ(texts, QStringList({"Steam", "Xbox", "PS5", "Mac"}));
  // The heading sits above the group's first row.
  EXPECT_LT(heading->y(), Row("PublicPort")->y());
  EXPECT_GT(heading->y(), Row("bAllowClientMod")->y());
  EXPECT_FALSE(form()->ListForSave().Contains("CrossplayPlatforms"));  // untouched: not sent

  QTest::mouseClick(boxes[3], Qt::LeftButton);  // Mac off
  EXPECT_TRUE(row->changed_mark_shown());
  EXPECT_TRUE(row->IsValid());
  SaveAndConfirm(kUpdateOk);
  EXPECT_TRUE(LastConfig().endsWith(",CrossplayPlatforms=(Steam,Xbox,PS5))"))
      << LastConfig().right(80).toStdString();
  EXPECT_TRUE(test::ReadAll(LocalFile()).contains(",CrossplayPlatforms=(Steam,Xbox,PS5))"));

  // Built again from the window's list, the saved set comes back checked.
  form()->InitEditItemsUI();
  row = Row("CrossplayPlatforms");
  QList<bool> checked;
  for (QCheckBox* box : row->check_boxes()) checked << box->isChecked();
  EXPECT_EQ(checked, QList<bool>({true, true, true, false}));
  EXPECT_FALSE(row->changed_mark_shown());

  // No platform at all is refused.
  for (QCheckBox* box : row->check_boxes())
    if (box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(row->IsValid());
  EXPECT_EQ(row->border_colour(), kRed);
  EXPECT_FALSE(SaveEnabled());
  QTest::mouseClick(row->check_boxes()[2], Qt::LeftButton);  // PS5
  EXPECT_TRUE(row->IsValid());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(form()->ListForSave().FindValue("CrossplayPlatforms"), "(PS5)");

  // A set written in another order shows its boxes and is kept as written while untouched.
  row->ShowValue("(Mac,Steam)");
  checked.clear();
  for (QCheckBox* box : row->check_boxes()) checked << box->isChecked();
  EXPECT_EQ(checked, QList<bool>({true, false, false, true}));
  EXPECT_EQ(row->GetKeyValue()->value, "(Mac,Steam)");
  QTest::mouseClick(row->check_boxes()[1], Qt::LeftButton);  // Xbox on
  EXPECT_EQ(row->GetKeyValue()->value, "(Steam,Xbox,Mac)");
  // A value that is no set of these platforms checks nothing and is refused.
  row->ShowValue("(Steam,Switch)");
  EXPECT_FALSE(row->IsValid());
  for (QCheckBox* box : row->check_boxes()) EXPECT_FALSE(box->isChecked());
}

// A hand-wrapped file: joined, and the window's report names the lines, what could not be read
// and what is shown red; an unbalanced file changes nothing in the form.
TEST_F(SettingsFormTest, ImportReportsAWrappedFileAndRefusesUnbalancedInput) {
  OpenCustomForm();
  import_path_ = files_.filePath("wrapped.ini");
  {
    QFile file(import_path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(kSection) +
               "\nOptionSettings=(ExpRate=2.000000,\n"
               "  CoopPlayerMaxNum=12,Oops,\n"
               "  bEnableVoiceChat=True)\n");
  }
  Click("settings_import_button");
  EXPECT_TRUE(
      ToastShows("Read 3 settings from the file. Check them, then press Save to send them. "
                 "OptionSettings was wrapped over lines 2-4 and was joined into one line. "
                 "Left out as unreadable (1), by line: 3 (no \"=\" between a name and a value). "
                 "Outside their range or choices, kept as written and shown in red (1): "
                 "CoopPlayerMaxNum."))
      << Toast().toStdString();
  EXPECT_EQ(Row("ExpRate")->value_field()->text(), "2");
  EXPECT_EQ(Row("CoopPlayerMaxNum")->value_field()->text(), "12");
  EXPECT_FALSE(Row("CoopPlayerMaxNum")->IsValid());
  EXPECT_TRUE(Row("bEnableVoiceChat")->switch_control()->isChecked());
  EXPECT_TRUE(Row("VoiceChatMaxVolumeDistance")->IsRowEnabled());
  EXPECT_FALSE(SaveEnabled());

  {
    QFile file(import_path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(kSection) +
               "\nOptionSettings=(ExpRate=4.000000,\n  CoopPlayerMaxNum=2\n");
  }
  Click("settings_import_button");
  EXPECT_TRUE(ToastShows("The file could not be imported: " + import_path_ +
                         ", line 2: the \"(\" of OptionSettings is never closed"))
      << Toast().toStdString();
  EXPECT_EQ(Row("ExpRate")->value_field()->text(), "2");
  EXPECT_EQ(Row("CoopPlayerMaxNum")->value_field()->text(), "12");
  EXPECT_EQ(ConfigUpdates(), 0);
}

// Scrolling the form with the wheel passes over drop-downs without changing them; a drop-down
// that has the keyboard focus takes the wheel.
TEST_F(SettingsFormTest, TheWheelScrollsPastDropDownsAndChangesOnlyAFocusedOne) {
  OpenCustomForm();
  Activate();
  auto* host = Find<QScrollArea>("edit_item_host");
  QScrollBar* bar = host->verticalScrollBar();
  QMap<QComboBox*, int> chosen;
  for (SettingsRow* row : form()->rows())
    if (row->drop_down()) chosen.insert(row->drop_down(), row->drop_down()->currentIndex());
  // The pointer stays where the drop-downs sit; the rows pass beneath it.
  QComboBox* difficulty = Row("Difficulty")->drop_down();
  const QPoint pointer(difficulty->mapTo(host->viewport(), difficulty->rect().center()).x(),
                       host->viewport()->height() / 2);
  ASSERT_TRUE(host->viewport()->rect().contains(pointer));
  int over_drop_down = 0;
  for (int notch = 0; notch < 200 && bar->value() < bar->maximum(); ++notch) {
    QWidget* under = host->viewport()->childAt(pointer);
    if (qobject_cast<QComboBox*>(under) || (under && qobject_cast<QComboBox*>(under->parent())))
      ++over_drop_down;
    const int before = bar->value();
    Wheel(host->viewport(), pointer, -1);
    EXPECT_GT(bar->value(), before) << "notch " << notch;
  }
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_GE(over_drop_down, 3);  // each of the form's drop-downs passed beneath the pointer
  for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
    EXPECT_EQ(it.key()->currentIndex(), it.value())
        << it.key()->parent()->objectName().toStdString();

  // Back up, then focus Difficulty with a click (its list opens; Esc closes it): now it is the
  // wheel's.
  for (int notch = 0; notch < 200 && bar->value() > 0; ++notch)
    Wheel(host->viewport(), QPoint(5, 5), 1);
  auto shown = [&] {
    return host->viewport()->rect().contains(
        QRect(difficulty->mapTo(host->viewport(), QPoint(0, 0)), difficulty->size()));
  };
  for (int notch = 0; notch < 20 && !shown(); ++notch) Wheel(host->viewport(), QPoint(5, 5), -1);
  ASSERT_TRUE(shown());
  QTest::mouseClick(difficulty, Qt::LeftButton);
  ASSERT_TRUE(difficulty->view()->isVisible());
  QTest::keyClick(difficulty->view(), Qt::Key_Escape);
  ASSERT_TRUE(difficulty->hasFocus());
  const int index = difficulty->currentIndex();
  const int scrolled = bar->value();
  Wheel(difficulty, difficulty->rect().center(), -1);
  EXPECT_EQ(difficulty->currentIndex(), index + 1);
  EXPECT_EQ(bar->value(), scrolled);
}

// A preset keeps the server's name, description and passwords from the local settings file; with
// none there, the confirmation says that the preset resets them. The supplier receives the
// preset's own bytes with only the identity values put in.
TEST_F(SettingsFormTest, PresetsKeepTheServersIdentityFromTheLocalFile) {
  const QByteArray shipped_identity =
      "ServerName=\"Default Palworld Server\",ServerDescription=\"\",AdminPassword=\"\","
      "ServerPassword=\"\"";
  struct Case {
    const char* name;
    QStringList local;
    QByteArray identity;  // what the supplier receives in place of the shipped four
    QString first_line;   // of the change list: a text id
    // The local file as another program rewrites it while the window is open (empty: untouched).
    QStringList rewritten = {};
    QString listed = {};  // a line the change list must hold
  };
  const Case cases[] = {
      {"all four in the local file",
       {"ServerName=\"Friends, only\"", "ServerDescription=\"Be nice\"",
        "AdminPassword=\"adm-secret\"", "ServerPassword=\"join-secret\"", "ExpRate=2"},
       "ServerName=\"Friends, only\",ServerDescription=\"Be nice\","
       "AdminPassword=\"adm-secret\",ServerPassword=\"join-secret\"",
       "res_config_changes_title"},
      {"none in the local file", {"ExpRate=2"}, shipped_identity, "res_preset_resets_identity"},
      // The confirmation lists the changes of the very text that is sent: the name as the file
      // holds it when the owner saves.
      {"the local file renamed while the window is open",
       {"ServerName=\"Before\"", "ServerDescription=\"Be nice\"", "AdminPassword=\"adm-secret\"",
        "ServerPassword=\"join-secret\"", "ExpRate=2"},
       "ServerName=\"After\",ServerDescription=\"Be nice\","
       "AdminPassword=\"adm-secret\",ServerPassword=\"join-secret\"",
       "res_config_changes_title",
       {"ServerName=\"After\"", "ServerDescription=\"Be nice\"", "AdminPassword=\"adm-secret\"",
        "ServerPassword=\"join-secret\"", "ExpRate=2"},
       "Server Name: Before \u2192 After"},
  };
  for (const Case& c : cases) {
    window_.reset();
    WriteLocalFile(c.local);
    OpenWindow();
    LogIn();
    if (!c.rewritten.isEmpty()) WriteLocalFile(c.rewritten);
    const QByteArray local_at_save = test::ReadAll(LocalFile());
    Click("mode_hard_option");
    Click("save_button");
    ASSERT_TRUE(Find("popwarning_layout")->isVisible()) << c.name;
    const QStringList lines = window_->config_save()->change_list_text().split('\n');
    EXPECT_EQ(lines.value(0), LanguageText(c.first_line)) << c.name;
    if (!c.listed.isEmpty()) {
      EXPECT_TRUE(lines.contains(c.listed)) << lines.join('|').toStdString();
    }
    // Against the local file, values as the form shows them: ExpRate 2 becomes Hard's 0.8.
    EXPECT_TRUE(lines.contains("Exp Rate: 2 \u2192 0.8")) << lines.join('|').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("secret")) << c.name;
    Find<QLabel>("floating_text")->hide();
    Click("ok_button");
    ASSERT_TRUE(ToastShows(kUpdateOk)) << c.name << " " << Toast().toStdString();

    QByteArray expected = test::ReadAll(QUILLET_SOURCE_DIR "/skin/PalWorldSettings3.ini");
    ASSERT_EQ(expected.count(shipped_identity), 1);
    expected.replace(shipped_identity, c.identity);
    QByteArray sent;
    for (const auto& entry : emulator_.Journal())
      if (entry.endpoint == "ConfigUpdate") sent = entry.body;
    EXPECT_EQ(sent, "config=" + expected) << c.name;
    EXPECT_EQ(test::ReadAll(LocalFile()), local_at_save) << c.name;  // a preset writes nothing
    now_ += 181;
  }
}

// The change list shows every change, scrolls by wheel and keys, shows values as the form does and
// never a password; the password rows are masked until the owner asks to see them.
TEST_F(SettingsFormTest, TheChangeListIsWholeScrollsAndHidesPasswords) {
  WriteLocalFile({"DeathPenalty=All", "DayTimeSpeedRate=1.000000"});
  OpenCustomForm();
  Activate();
  QLineEdit* admin = Row("AdminPassword")->value_field();
  EXPECT_EQ(admin->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Row("ServerPassword")->value_field()->echoMode(), QLineEdit::Password);
  QTest::mouseClick(Row("AdminPassword")->show_password_toggle(), Qt::LeftButton);
  EXPECT_EQ(admin->echoMode(), QLineEdit::Normal);
  QTest::mouseClick(Row("AdminPassword")->show_password_toggle(), Qt::LeftButton);
  EXPECT_EQ(admin->echoMode(), QLineEdit::Password);
  Type("AdminPassword", "hunter2");

  // Twelve numeric rows changed, Death Penalty chosen by keys.
  QStringList expected;
  expected << "Admin Password: changed";
  int edited = 0;
  for (SettingsRow* row : form()->rows()) {
    if (edited == 12) break;
    const QString range = row->item().allowed_range;
    if (!row->value_field() || (range != "0.100000-999.000000" && range != "0.000000-999.000000"))
      continue;
    Type(row->key().toLatin1().constData(), "2.5");
    // Not in the local file: shown as the default it replaces.
    const QString old = TrimmedNumberText(
        SourceCatalogue()[form()->rows().indexOf(row)].toObject()["default_value"].toString());
    expected << row->name_text() + ": " + old + " \u2192 2.5";
    ++edited;
  }
  ASSERT_EQ(edited, 12);
  QComboBox* death = Row("DeathPenalty")->drop_down();
  QTest::mouseClick(death, Qt::LeftButton);
  QTest::keyClick(death->view(), Qt::Key_Up);  // All -> Item And Equipment
  QTest::keyClick(death->view(), Qt::Key_Return);
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  expected << "Death Penalty: All \u2192 Item And Equipment";

  Click("save_button");
  const QString text = window_->config_save()->change_list_text();
  const QStringList lines = text.split('\n');
  for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
  EXPECT_FALSE(text.contains("hunter2"));
  EXPECT_FALSE(text.contains("ItemAndEquipment"));
  EXPECT_FALSE(text.contains("(not set)"));
  // The title, every change, and the count of defaults sent with them.
  EXPECT_EQ(lines.size(), 1 + expected.size() + 1) << text.toStdString();

  // The whole text is laid out, and the list scrolls to its end by wheel and by keys.
  auto* panel = Find<QScrollArea>("config_change_list");
  auto* label = Find<QLabel>("config_change_text");
  ASSERT_TRUE(panel->isVisible());
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  QScrollBar* bar = panel->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  const QPoint middle = panel->viewport()->rect().center();
  ASSERT_EQ(window_->childAt(panel->viewport()->mapTo(window_.get(), middle)), label);
  Wheel(panel->viewport(), middle, -1);
  EXPECT_GT(bar->value(), 0);
  const int after_wheel = bar->value();
  TabUntil(panel, 10);
  QTest::keyClick(panel, Qt::Key_Down);
  EXPECT_GT(bar->value(), after_wheel);
  QTest::keyClick(panel, Qt::Key_End);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(panel, Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  Click("cancel_button");
}

// A refused row names itself and its range on a line near Save; a click on the line brings the
// first refused row into view with the focus. Search results open at the top.
TEST_F(SettingsFormTest, TheRefusedSettingsLineNamesThemAndLeadsToTheFirst) {
  WriteLocalFile({"DeathPenalty=Bogus"});
  OpenCustomForm();
  Activate();
  auto* line = Find<QPushButton>("settings_invalid_line");
  // A drop-down value that is no choice shows as written, in the refused look.
  QComboBox* death = Row("DeathPenalty")->drop_down();
  EXPECT_EQ(death->currentIndex(), -1);
  EXPECT_EQ(death->placeholderText(), "Bogus");
  EXPECT_TRUE(death->property("invalid").toBool());
  EXPECT_EQ(death->palette().color(QPalette::PlaceholderText).rgb(), kRed.rgb());
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->toolTip(), "Fix to save: Death Penalty");
  QTest::mouseClick(death, Qt::LeftButton);
  QTest::keyClick(death->view(), Qt::Key_Down);
  QTest::keyClick(death->view(), Qt::Key_Return);
  EXPECT_TRUE(Row("DeathPenalty")->IsValid());
  EXPECT_FALSE(line->isVisible());
  EXPECT_TRUE(SaveEnabled());

  Type("ServerReplicatePawnCullDistance", "1");  // near the end of the list
  Type("ExpRate", "0");
  EXPECT_FALSE(SaveEnabled());
  ASSERT_TRUE(line->isVisible());
  EXPECT_EQ(line->toolTip(),
            "Fix to save: Exp Rate: 0.1 \u2013 9999; "
            "Pal Sync Distance: 5000 \u2013 15000")
      << line->toolTip().toStdString();
  Type("ExpRate", "2");
  EXPECT_EQ(line->toolTip(), "Fix to save: Pal Sync Distance: 5000 \u2013 15000");

  auto* host = Find<QScrollArea>("edit_item_host");
  SettingsRow* far = Row("ServerReplicatePawnCullDistance");
  auto in_view = [&] {
    const QRect shown(far->mapTo(host->viewport(), QPoint(0, 0)), far->size());
    return host->viewport()->rect().contains(shown);
  };
  EXPECT_EQ(host->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(in_view());
  QTest::mouseClick(line, Qt::LeftButton);
  EXPECT_TRUE(in_view());
  EXPECT_TRUE(far->value_field()->hasFocus());

  // A search shows its results from the top.
  QTest::mouseClick(Find("settings_search_edit"), Qt::LeftButton);
  QTest::keyClicks(Find("settings_search_edit"), "rate");
  EXPECT_EQ(host->verticalScrollBar()->value(), 0);
}

// Each setting's help text is shown below the list for the row under the pointer or holding the
// focus, without waiting for a tool tip.
TEST_F(SettingsFormTest, TheHelpLineFollowsThePointerAndTheFocus) {
  OpenCustomForm();
  Activate();
  const QJsonObject help =
      QJsonDocument::fromJson(test::ReadAll(QUILLET_SOURCE_DIR "/skin/pal_help_en.json")).object();
  auto* help_line = Find<QLabel>("settings_help_line");
  SettingsRow* first = form()->rows()[0];
  SettingsRow* second = form()->rows()[1];
  QTest::mouseMove(second, QPoint(20, 20));
  QTest::mouseMove(first, QPoint(20, 20));
  EXPECT_EQ(help_line->text(), first->name_text() + ": " + help.value(first->key()).toString());
  // Tab from the first row's reset button reaches the second row.
  QTest::mouseClick(first->value_field(), Qt::LeftButton);
  TabUntil(second->value_field());
  EXPECT_EQ(help_line->text(), second->name_text() + ": " + help.value(second->key()).toString());
  EXPECT_TRUE(help_line->isVisible());
  EXPECT_TRUE(help_line->wordWrap());
  EXPECT_GE(help_line->height(), help_line->heightForWidth(help_line->width()));
}

// The whole page by keys: Tab goes from top to bottom through the search field, Import, Export and
// every row's controls (the reset buttons too) to Save; Enter opens the confirmation, and Enter on
// its focused buttons cancels or confirms.
TEST_F(SettingsFormTest, TheFormAndItsConfirmationWorkByKeysAlone) {
  OpenCustomForm();
  Activate();
  QTest::mouseClick(Find("settings_search_edit"), Qt::LeftButton);
  const QList<QWidget*> visited = TabUntil(Find("save_button"));
  QList<QWidget*> expected = {Find("settings_import_button"), Find("settings_export_button")};
  for (SettingsRow* row : form()->rows()) {
    for (QWidget* stop : row->TabStops())
      if (stop->isEnabled()) expected << stop;
  }
  expected << Find("save_button");
  EXPECT_EQ(visited, expected);
  int reset_buttons = 0;
  for (QWidget* widget : visited) reset_buttons += widget->objectName() == "reset_button";
  EXPECT_GT(reset_buttons, 100);

  // The save button by Enter: the confirmation, whose cancel button Enter presses.
  PressEnter();
  ASSERT_TRUE(Find("popwarning_layout")->isVisible());
  TabUntil(Find("cancel_button"), 10);
  PressEnter();
  EXPECT_FALSE(Find("popwarning_layout")->isVisible());
  EXPECT_EQ(window_->focusWidget(), Find("save_button"));
  PressEnter();
  ASSERT_TRUE(Find("popwarning_layout")->isVisible());
  TabUntil(Find("ok_button"), 10);
  Find<QLabel>("floating_text")->hide();
  PressEnter();
  EXPECT_TRUE(ToastShows(kUpdateOk)) << Toast().toStdString();
  EXPECT_EQ(ConfigUpdates(), 1);
}

// Every control Tab reaches shows that it holds the focus.
TEST_F(SettingsFormTest, FocusedControlsShowAFocusRing) {
  OpenCustomForm();
  Activate();
  QList<QWidget*> controls = {
      Find("refresh_memory_button"),   Find("settings_import_button"),
      Find("settings_export_button"),  Find("save_button"),
      Row("Difficulty")->drop_down(),  Row("ExpRate")->reset_button(),
      Row("bIsPvP")->switch_control(), Row("AdminPassword")->show_password_toggle()};
  for (QWidget* control : controls) {
    Find("settings_search_edit")->setFocus(Qt::OtherFocusReason);
    const QImage plain = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
    const QImage focused = control->grab().toImage();
    EXPECT_NE(plain, focused) << control->objectName().toStdString();
  }
}

// WCAG's contrast ratio of two colours (1 to 21).
double Contrast(QRgb a, QRgb b) {
  auto luminance = [](QRgb rgb) {
    auto channel = [](int value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How readable the names of a file dialog's list are, as drawn: for each row but the current one,
// the strongest contrast between a pixel of its name and the list's background (its most common
// colour); the weakest row's figure.
double NameContrast(QAbstractItemView* view) {
  const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) std::tie(background, most) = std::tie(it.key(), it.value());
  double weakest = 21;
  const int rows = view->model()->rowCount(view->rootIndex());
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
    if (index == view->currentIndex() || view->selectionModel()->isSelected(index)) continue;
    // The name only: right of the icon.
    const QRect name =
        view->visualRect(index).adjusted(view->iconSize().width() + 8, 0, 0, 0) & image.rect();
    double strongest = 1;
    for (int y = name.top(); y <= name.bottom(); ++y)
      for (int x = name.left(); x <= name.right(); ++x)
        strongest = std::max(strongest, Contrast(image.pixel(x, y), background));
    weakest = std::min(weakest, strongest);
  }
  return weakest;
}

// The import's file dialog, opened by a click on Import, lists the files in readable colours: the
// window's dark style sheet stays on the window's own widgets.
TEST_F(SettingsFormTest, TheFileDialogListsNamesReadably) {
  real_file_dialogs_ = true;
  OpenCustomForm();
  Activate();
  // HOME is this test program's own: a few settings files for the dialog to list.
  for (const char* name : {"alpha.ini", "beta.ini", "gamma.ini"}) {
    QFile file(QDir::home().filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  bool found = false;
  bool child_of_window = true;
  int listed = 0;
  double contrast = 0;
  QTimer::singleShot(0, window_.get(), [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    found = true;
    child_of_window = window_->isAncestorOf(dialog) || dialog->parent() == window_.get();
    QAbstractItemView* view = nullptr;
    for (QAbstractItemView* candidate : dialog->findChildren<QAbstractItemView*>())
      if (candidate->isVisible() &&
          (candidate->objectName() == "listView" || candidate->objectName() == "treeView"))
        view = candidate;
    if (view && test::WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 3; })) {
      listed = view->model()->rowCount(view->rootIndex());
      QCoreApplication::processEvents();
      contrast = NameContrast(view);
    }
    dialog->reject();
  });
  Click("settings_import_button");
  ASSERT_TRUE(found);
  EXPECT_FALSE(child_of_window);
  EXPECT_GE(listed, 3);
  EXPECT_GE(contrast, 4.5);
  EXPECT_EQ(ConfigUpdates(), 0);
}

// The folder chooser lists hidden folders (Steam's ~/.steam and ~/.local).
TEST_F(SettingsFormTest, TheFolderChooserListsHiddenFolders) {
  OpenWindow();
  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(".steam/steam"));
  ASSERT_TRUE(QDir(home.path()).mkpath("Games"));
  QStringList shown;
  QTimer::singleShot(0, window_.get(), [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
      if (!view->isVisible() ||
          (view->objectName() != "listView" && view->objectName() != "treeView"))
        continue;
      test::WaitUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 2; });
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        shown << view->model()->index(row, 0, view->rootIndex()).data().toString();
    }
    dialog->reject();
  });
  EXPECT_TRUE(ChooseFolder(window_.get(), "Save folder", home.path()).isEmpty());  // cancelled
  shown.sort();
  EXPECT_EQ(shown, QStringList({".steam", "Games"}));
}

// Spaces around a pasted serial are not sent.
TEST_F(SettingsFormTest, TheSerialIsSentWithoutSurroundingSpaces) {
  OpenWindow();
  Activate();
  auto* serial = Find<QLineEdit>("token_edit");
  QTest::mouseClick(serial, Qt::LeftButton);
  QTest::keyClicks(serial, "  " + emulator_.serial() + " \t ");
  Click("confirm_button");
  ASSERT_TRUE(
      test::WaitUntil([&] { return Find<QStackedWidget>("content_tab")->currentIndex() == 1; }));
  const auto journal = emulator_.Journal();
  ASSERT_FALSE(journal.isEmpty());
  for (const auto& entry : journal)
    EXPECT_EQ(entry.Header("Token").value_or(""), emulator_.serial())
        << entry.endpoint.toStdString();
}

TEST(UploadSize, UnderOneMegabyteReadsInKilobytes) {
  test::WindowApplication();
  CurrentLanguage().SetName("en");
  ASSERT_TRUE(CurrentLanguage().Load("language/en.xml"));
  const struct {
    qint64 done;
    qint64 total;
    const char* text;
  } cases[] = {{0, 300 * 1024, "0.0 KB of 300.0 KB"},
               {512, 1000 * 1024, "0.5 KB of 1000.0 KB"},
               {1024 * 1024, 1024 * 1024, "1.0 MB of 1.0 MB"},
               {512 * 1024, 12 * 1024 * 1024, "0.5 MB of 12.0 MB"}};
  for (const auto& c : cases) EXPECT_EQ(UploadSizeText(c.done, c.total), c.text) << c.total;
}

// The server page's pop-ups by keys alone: the restart's confirmation and the save-game panel.
TEST_F(SettingsFormTest, TheServerPagesPopUpsWorkByKeysAlone) {
  OpenWindow();
  Activate();
  LogIn();
  Find("refresh_memory_button")->setFocus(Qt::OtherFocusReason);  // where a click would leave it
  TabUntil(Find("reboot_btn"), 20);
  PressEnter();
  ASSERT_TRUE(Find("popwarning_layout")->isVisible());
  TabUntil(Find("ok_button"), 10);
  Find<QLabel>("floating_text")->hide();
  PressEnter();
  EXPECT_TRUE(ToastShows("Server restart successful. Please try to reconnect in 5-10 minutes."))
      << Toast().toStdString();
  EXPECT_EQ(emulator_.State().value("reboots").toInt(), 1);

  TabUntil(Find("save_setting_button"), 20);
  PressEnter();
  ASSERT_TRUE(Find("save_setting_host")->isVisible());
  TabUntil(Find("close_save_setting_host_button"), 10);
  PressEnter();
  EXPECT_FALSE(Find("save_setting_host")->isVisible());
}

}  // namespace
}  // namespace quillet
