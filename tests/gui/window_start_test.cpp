// What the window leaves for after its first paint, offscreen with the real skin layout: the
// children of the containers a window names are not built before the window shows (while the
// serial field takes real key presses), and are built in place right after the first paint,
// exactly as a window that builds everything at once has them; the skin's pictures are drawn
// when their label is first shown, and those of pages not yet shown right after the first paint.
#include "gui/toolkit/ost_window_base.h"
#include "skin/skin_files.h"
#include "support/bounded_wait.h"
#include "support/window_application.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quillet {
namespace {

// The skin layout's window with the named containers' children left for after the first paint.
class PartlyBuiltWindow : public OstWindowBase {
 public:
  explicit PartlyBuiltWindow(const QStringList& later)
      : OstWindowBase(Options{/*link_to_host=*/false, std::nullopt}), later_(later) {}

  int after_first_paint_runs = 0;
  bool rest_there_after_first_paint = false;

 protected:
  QString SkinFile() const override { return QStringLiteral("MainWindow_en.xml"); }
  QStringList PartsBuiltAfterFirstPaint() const override { return later_; }
  void InitAfterFirstPaint() override {
    ++after_first_paint_runs;
    rest_there_after_first_paint = FindControl(QStringLiteral("reboot_btn")) != nullptr &&
                                   FindControl(QStringLiteral("warning_text")) != nullptr;
  }

 private:
  QStringList later_;
};

std::unique_ptr<PartlyBuiltWindow> MakeWindow(const QStringList& later) {
  test::WindowApplication();
  auto window = std::make_unique<PartlyBuiltWindow>(later);
  EXPECT_TRUE(window->Create());
  return window;
}

// The names of every control under `window`, sorted.
QStringList ControlNames(const QWidget* window) {
  QStringList names;
  for (const QWidget* control : window->findChildren<QWidget*>())
    if (!control->objectName().isEmpty()) names << control->objectName();
  names.sort();
  return names;
}

QString TextOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

bool WaitForCompleteBuild(PartlyBuiltWindow* window) {
  return QTest::qWaitForWindowExposed(window) &&
         test::WaitUntil([window] { return window->build_complete(); });
}

TEST(WindowStart, NamedContainersStayEmptyUntilTheFirstPaintAndAreThenBuiltInPlace) {
  // What the window is once built, laid out and shown: the same layout built all at once.
  const auto whole = MakeWindow({});
  whole->show();
  ASSERT_TRUE(WaitForCompleteBuild(whole.get()));
  whole->hide();

  const auto window = MakeWindow({"server_page", "popwarning_layout"});
  window->show();

  // Shown, not yet painted: the login page is there, the rest is not.
  auto* server_page = window->FindControl(QStringLiteral("server_page"));
  ASSERT_NE(server_page, nullptr);
  EXPECT_TRUE(server_page->findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(window->FindControl(QStringLiteral("reboot_btn")), nullptr);
  EXPECT_EQ(window->FindControl(QStringLiteral("warning_text")), nullptr);
  EXPECT_EQ(window->after_first_paint_runs, 0);
  EXPECT_FALSE(window->build_complete());
  auto* serial = window->FindControl<QLineEdit>(QStringLiteral("token_edit"));
  ASSERT_NE(serial, nullptr);
  EXPECT_TRUE(serial->isVisible());
  QTest::keyClicks(serial, QStringLiteral("SERIAL-0042"));
  QTest::keyClick(serial, Qt::Key_Backspace);
  EXPECT_EQ(serial->text(), QStringLiteral("SERIAL-004"));

  ASSERT_TRUE(WaitForCompleteBuild(window.get()));
  EXPECT_EQ(window->after_first_paint_runs, 1);
  EXPECT_TRUE(window->rest_there_after_first_paint);
  EXPECT_EQ(ControlNames(window.get()), ControlNames(whole.get()));
  // As the owner sees them once logged in: the server page shown and laid out in both.
  for (PartlyBuiltWindow* shown : {whole.get(), window.get()}) {
    shown->show();
    shown->FindControl<QStackedWidget>(QStringLiteral("content_tab"))->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
  }
  // Every control the layout names (Qt's own parts of a control are laid out when shown).
  static const QRegularExpression named(QStringLiteral("<widget class=\"\\w+\" name=\"(\\w+)\""));
  const QString form = QString::fromUtf8(ReadSkinFile(QStringLiteral("MainWindow_en.xml")));
  int compared = 0;
  for (auto it = named.globalMatch(form); it.hasNext();) {
    const QString control = it.next().captured(1);
    if (control == QLatin1String("MainWindow")) continue;
    const QWidget* expected = whole->FindControl(control);
    ASSERT_NE(expected, nullptr) << control.toStdString();
    const std::string name = control.toStdString();
    const QWidget* built = window->FindControl(control);
    ++compared;
    ASSERT_NE(built, nullptr) << name;
    ASSERT_NE(built->parentWidget(), nullptr) << name;
    EXPECT_EQ(built->parentWidget()->objectName(), expected->parentWidget()->objectName()) << name;
    EXPECT_EQ(built->geometry(), expected->geometry()) << name;
    EXPECT_EQ(built->isHidden(), expected->isHidden()) << name;
    EXPECT_EQ(TextOf(built), TextOf(expected)) << name;
  }
  EXPECT_GT(compared, 90);
  EXPECT_EQ(serial->text(), QStringLiteral("SERIAL-004"));

  // Once only.
  const int controls = static_cast<int>(window->findChildren<QWidget*>().size());
  window->CompleteBuild();
  EXPECT_EQ(window->after_first_paint_runs, 1);
  EXPECT_EQ(window->findChildren<QWidget*>().size(), controls);
}

TEST(WindowStart, CompleteBuildBuildsTheRestAtOnceForAWindowNotYetShown) {
  const auto window = MakeWindow({"server_page"});
  EXPECT_EQ(window->FindControl(QStringLiteral("reboot_btn")), nullptr);
  window->CompleteBuild();
  EXPECT_NE(window->FindControl(QStringLiteral("reboot_btn")), nullptr);
  EXPECT_EQ(window->after_first_paint_runs, 1);
}

TEST(WindowStart, ContainersThatCannotWaitAreBuiltAtOnce) {
  struct Case {
    const char* why;
    QStringList later;
  };
  const Case cases[] = {
      {"no such container", {"no_such_container"}},
      {"one container inside another", {"server_page", "config_tab"}},
  };
  for (const Case& c : cases) {
    const auto window = MakeWindow(c.later);
    EXPECT_NE(window->FindControl(QStringLiteral("reboot_btn")), nullptr) << c.why;
    EXPECT_NE(window->FindControl(QStringLiteral("preset_preview_2")), nullptr) << c.why;
  }
}

TEST(WindowStart, SkinPicturesAreDrawnWhenShownAndTheHiddenOnesAfterTheFirstPaint) {
  const auto window = MakeWindow({});
  auto* icon = window->FindControl<QLabel>(QStringLiteral("product_icon"));
  auto* preset = window->FindControl<QLabel>(QStringLiteral("preset_preview_1"));
  auto* close = window->FindControl<QAbstractButton>(QStringLiteral("closebtn"));
  auto* close_warning = window->FindControl<QAbstractButton>(QStringLiteral("close_warning"));
  ASSERT_TRUE(icon && preset && close && close_warning);
  EXPECT_TRUE(icon->pixmap().isNull());
  EXPECT_TRUE(preset->pixmap().isNull());
  EXPECT_TRUE(close->icon().isNull());

  window->show();
  // On the login page: drawn as they are shown; a button's picture is its icon, filling it.
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_FALSE(close->icon().isNull());
  EXPECT_EQ(close->iconSize(), close->size());
  EXPECT_EQ(close->icon().availableSizes(), QList<QSize>{close->size()});
  EXPECT_FALSE(preset->isVisible());
  EXPECT_TRUE(preset->pixmap().isNull());
  EXPECT_TRUE(close_warning->icon().isNull());

  ASSERT_TRUE(WaitForCompleteBuild(window.get()));
  EXPECT_FALSE(preset->pixmap().isNull());
  EXPECT_EQ(preset->pixmap().deviceIndependentSize().toSize(), preset->size());
  EXPECT_FALSE(close_warning->icon().isNull());
}

}  // namespace
}  // namespace quillet
