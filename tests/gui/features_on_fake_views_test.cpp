// Window features built alone, without the main window: each on a few controls named as in the
// skin layout, a real ServerSession against the supplier emulator, and a recording stand-in for
// the frame's views. Driven by real mouse and key events. What they show goes only through the
// views; what they send goes only through the session. UI (test) thread.
#include "actions/server_session.h"
#include "gui/features/login_page.h"
#include "gui/features/server_page.h"
#include "gui/features/window_views.h"
#include "service/server_load.h"
#include "service/text_ids.h"
#include "support/emulator_client.h"
#include "support/supplier_emulator.h"
#include "support/window_application.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace quillet {
namespace {

using test::Fault;
using test::SupplierEmulator;
using test::WaitUntil;

// What a feature asked of its frame, in order.
class RecordingViews : public WindowViews {
 public:
  // Each override only appends to its list or bumps a counter, so a test can check what a feature
  // asked for and in what order; nothing is ever drawn.
  void ShowToast(const UserMessage& message) override { toasts.append(message); }
  void ShowOutcome(const ActionOutcome& outcome) override { outcomes.append(outcome); }
  void ShowBusy(BusyView view, bool busy) override { busy_calls.append({view, busy}); }
  void Confirm(Confirmation confirmation) override { questions.append(confirmation); }
  void ShowPage(FramePage page) override { pages.append(page); }
  // Both return null, so features here get no overlay widget and no parent for dialogs.
  QWidget* TopOverlay() const override { return nullptr; }
  QWidget* DialogParent() const override { return nullptr; }
  void CloseWindow() override { ++close_requests; }

  QList<UserMessage> toasts;
  QList<ActionOutcome> outcomes;
  QList<QPair<BusyView, bool>> busy_calls;
  QList<Confirmation> questions;
  QList<FramePage> pages;
  int close_requests = 0;
};

// Builds one feature's world per test: the application, a started supplier emulator that service
// calls are pointed at, a ServerSession on a fake clock with its files in a temporary folder, and
// an empty layout widget that controls are added to before the feature is built.
class FeaturesOnFakeViews : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WindowApplication();
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(emulator_.started()) << emulator_.error().toStdString();
    test::UseEmulatorForServiceCalls(emulator_);
    ServerSession::Options options;
    // The session reads time only from `now_`, so a test moves the clock by changing it; the
    // cool-down test adds 60 to move a minute ahead.
    options.clock = [this] { return now_; };
    // The restart record, action lock and local settings all live in the fresh temporary folder,
    // so every test starts with no earlier restart, lock or settings.
    options.restart_record_file = folder_.filePath(QStringLiteral("last-restart"));
    options.action_lock_file = folder_.filePath(QStringLiteral("action.lock"));
    options.local_settings_file = folder_.filePath(QStringLiteral("local.ini"));
    session_ = std::make_unique<ServerSession>(options);
    // As the frame does: the session's finished actions show in the views.
    ShowFinishedActions(*session_, views_, session_.get());
    layout_ = std::make_unique<QWidget>();
    layout_->resize(596, 700);
  }
  // Pending work is run first, while the emulator is still the target; only then are service calls
  // put back to their defaults.
  void TearDown() override {
    test::SettleTasks();
    test::RestoreDefaultServiceCalls();
  }

  // The control is a child of `layout_`, which owns and deletes it; its object name is the one the
  // layout uses for it.
  template <typename Control>
  Control* Add(const char* name) {
    auto* control = new Control(layout_.get());
    control->setObjectName(QString::fromLatin1(name));
    return control;
  }
  // The comparison yields a bool, so each matching journal entry adds 1 and every other entry adds
  // 0.
  int Sent(const char* endpoint) const {
    int count = 0;
    for (const test::JournalEntry& entry : emulator_.Journal())
      count += entry.endpoint == QLatin1String(endpoint);
    return count;
  }
  void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

  QTemporaryDir folder_;
  SupplierEmulator emulator_;
  qint64 now_ = 1'700'000'000;
  std::unique_ptr<ServerSession> session_;
  std::unique_ptr<QWidget> layout_;  // after the application exists
  RecordingViews views_;
};

// The three controls exist before ServerPage is built on `layout_`; the session is given the
// emulator's serial so its calls count as logged in.
class ServerPageOnFakeViews : public FeaturesOnFakeViews {
 protected:
  void SetUp() override {
    FeaturesOnFakeViews::SetUp();
    refresh_ = Add<QPushButton>("refresh_memory_button");
    restart_ = Add<QPushButton>("reboot_btn");
    label_ = Add<QLabel>("server_status_label");
    session_->SetSerial(emulator_.serial());
    page_ = new ServerPage(*session_, views_, layout_.get());
    layout_->show();
  }

  QPushButton* refresh_ = nullptr;
  QPushButton* restart_ = nullptr;
  QLabel* label_ = nullptr;
  ServerPage* page_ = nullptr;
};

// The restart click only asks a question; nothing is sent until its `confirm` runs. Then the
// server call is shown busy, the reboot is sent once, and busy ends with the outcome. A second
// click 60 s later is refused by the cool-down before any new question.
TEST_F(ServerPageOnFakeViews, RestartAsksFirstSendsOnceWhenConfirmedAndTheCooldownRefusesTheNext) {
  Click(restart_);
  ASSERT_EQ(views_.questions.size(), 1);
  EXPECT_EQ(views_.questions[0].text_id, QLatin1String(text_ids::kServerRestartTip));
  EXPECT_EQ(views_.questions[0].button_id, QStringLiteral("res_restart"));
  EXPECT_EQ(views_.questions[0].count_down, 0);
  // Queued work is run before counting, so a reboot sent off the first click would already show in
  // the journal.
  test::SettleTasks();
  EXPECT_EQ(Sent("ServerReboot"), 0) << "nothing is sent before the owner confirms";

  views_.questions[0].confirm();
  ASSERT_EQ(views_.busy_calls.size(), 1);
  EXPECT_EQ(views_.busy_calls[0], qMakePair(BusyView::kServerCall, true));
  ASSERT_TRUE(WaitUntil([&] { return !views_.outcomes.isEmpty(); }));
  EXPECT_EQ(views_.outcomes[0].result, ActionResult::kDone);
  EXPECT_EQ(views_.busy_calls.last(), qMakePair(BusyView::kServerCall, false));
  EXPECT_EQ(Sent("ServerReboot"), 1);

  // A minute later the shared cool-down refuses before asking, and names the time left.
  now_ += 60;
  // The question count stays at 1: the cool-down answers with an outcome instead of a new
  // confirmation.
  Click(restart_);
  EXPECT_EQ(views_.questions.size(), 1);
  ASSERT_EQ(views_.outcomes.size(), 2);
  EXPECT_EQ(views_.outcomes[1].result, ActionResult::kCoolingDown);
  EXPECT_FALSE(views_.outcomes[1].details.isEmpty());
  test::SettleTasks();
  EXPECT_EQ(Sent("ServerReboot"), 1);
}

// A good answer shows its own percent; a 500 error or a dropped connection both show
// `kMissingMemoryPercent`.
TEST_F(ServerPageOnFakeViews, RefreshShowsTheSuppliersLoadOrUnknownWhenTheAnswerFails) {
  struct Case {
    const char* why;
    int percent;
    std::optional<Fault> fault;
    int shown;
  };
  const Case cases[] = {
      {"low", 12, std::nullopt, 12},
      {"overloaded", 93, std::nullopt, 93},
      {"refused", 40, Fault::ErrorCommon(500, "busy"), kMissingMemoryPercent},
      {"dropped", 40, Fault::Drop(), kMissingMemoryPercent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Faults are cleared on each pass so one case's fault never leaks into the next.
    emulator_.ClearFaults();
    ASSERT_TRUE(emulator_.SetMemoryPercent(c.percent));
    if (c.fault) emulator_.SetFault(QStringLiteral("ServerMemory"), *c.fault);
    // The label is emptied first, so the check below sees only this case's text.
    label_->clear();
    Click(refresh_);
    EXPECT_FALSE(refresh_->isEnabled()) << "one reading at a time";
    ASSERT_TRUE(WaitUntil([&] { return refresh_->isEnabled(); }));
    // The expected text comes from the same `ServerLoadFor` and language lookup that the page
    // uses, so wording changes need no test edit.
    const QString expected =
        ServerLoadFor(c.shown).message.Resolve([](const QString& id) { return LanguageText(id); });
    EXPECT_EQ(label_->text(), expected);
    // This holds across all four cases, the failing ones too.
    EXPECT_TRUE(views_.outcomes.isEmpty()) << "the load is shown in its row, not as a toast";
  }
}

class LoginPageOnFakeViews : public FeaturesOnFakeViews {
 protected:
  void SetUp() override {
    FeaturesOnFakeViews::SetUp();
    field_ = Add<QLineEdit>("token_edit");
    login_ = Add<QPushButton>("confirm_button");
    Add<QPushButton>("charge_button");
    page_ = new LoginPage(*session_, views_, layout_.get());
    layout_->show();
    // The window is exposed and activated, and the field is given focus, so the key events typed
    // below reach the field.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(layout_.get()));
    layout_->activateWindow();
    field_->setFocus();
  }

  QLineEdit* field_ = nullptr;
  QPushButton* login_ = nullptr;
  LoginPage* page_ = nullptr;
};

TEST_F(LoginPageOnFakeViews, TypedSerialAndEnterLogInOnceAndShowTheServerPage) {
  EXPECT_FALSE(login_->isEnabled()) << "nothing to log in with yet";
  QSignalSpy logged_in(page_, &LoginPage::loggedIn);
  // The serial is typed with spaces around it; the page must trim them before logging in.
  QTest::keyClicks(field_, QStringLiteral("  ") + emulator_.serial() + QStringLiteral(" "));
  EXPECT_TRUE(login_->isEnabled());
  QTest::keyClick(field_, Qt::Key_Return);
  EXPECT_FALSE(field_->isEnabled()) << "the field waits for the answer";
  ASSERT_TRUE(WaitUntil([&] { return logged_in.count() == 1; }));

  EXPECT_EQ(logged_in.at(0).at(0).toString(), emulator_.serial()) << "without the pasted spaces";
  EXPECT_EQ(views_.pages, QList<FramePage>{FramePage::kServer});
  // Only the strip is shown busy, once on and once off, around the single TokenVerify call.
  EXPECT_EQ(views_.busy_calls,
            (QList<QPair<BusyView, bool>>{{BusyView::kStrip, true}, {BusyView::kStrip, false}}));
  EXPECT_TRUE(views_.outcomes.isEmpty());
  EXPECT_EQ(Sent("TokenVerify"), 1);
}

TEST_F(LoginPageOnFakeViews, AWrongSerialStaysOnTheLoginPageWithTheSuppliersReason) {
  QSignalSpy logged_in(page_, &LoginPage::loggedIn);
  QTest::keyClicks(field_, QStringLiteral("NOT-THE-SERIAL"));
  Click(login_);
  ASSERT_TRUE(WaitUntil([&] { return !views_.outcomes.isEmpty(); }));

  EXPECT_NE(views_.outcomes[0].result, ActionResult::kDone);
  // Resolving ids to themselves keeps the check free of the language table: the reason only has to
  // be non-empty.
  EXPECT_FALSE(views_.outcomes[0].message.Resolve([](const QString& id) { return id; }).isEmpty());
  EXPECT_TRUE(views_.pages.isEmpty());
  EXPECT_EQ(logged_in.count(), 0);
  EXPECT_TRUE(field_->isEnabled());
  EXPECT_TRUE(login_->isEnabled()) << "the owner may correct the serial and try again";
  // The refused serial stays in the field, unchanged, for the owner to edit.
  EXPECT_EQ(field_->text(), QStringLiteral("NOT-THE-SERIAL"));
}

}  // namespace
}  // namespace quillet
