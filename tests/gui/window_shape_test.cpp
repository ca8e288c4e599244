// The window's rounded frame where the desktop cannot blend windows with what lies beneath (no
// compositing manager; the offscreen platform is such a desktop): the window has no alpha, which
// the X server would ignore and show black, and is cut to its rounded shape instead, so the
// desktop shows through the corners. No shadow window is made.
#include "gui/toolkit/ost_window_base.h"
#include "support/window_application.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quillet {
namespace {

class SkinWindow : public OstWindowBase {
 public:
  SkinWindow() : OstWindowBase(Options{/*link_to_host=*/false, std::nullopt}) {}

 protected:
  QString SkinFile() const override { return QStringLiteral("MainWindow_en.xml"); }
};

TEST(WindowShape, WithoutBlendingTheWindowIsCutToItsRoundedFrame) {
  test::WindowApplication();
  SkinWindow window;
  ASSERT_TRUE(window.Create());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));
  const QRegion shape = window.mask();
  const int w = window.width(), h = window.height();
  ASSERT_EQ(shape.boundingRect(), window.rect());
  struct Point {
    const char* where;
    QPoint at;
    bool inside;
  };
  const Point points[] = {
      {"top left corner", {0, 0}, false},
      {"top right corner", {w - 1, 0}, false},
      {"bottom left corner", {0, h - 1}, false},
      {"bottom right corner", {w - 1, h - 1}, false},
      {"just off the top left curve", {2, 2}, false},
      {"on the top edge past the curve", {16, 0}, true},
      {"on the left edge past the curve", {0, 16}, true},
      {"inside the top left curve", {6, 6}, true},
      {"centre", {w / 2, h / 2}, true},
  };
  for (const Point& point : points)
    EXPECT_EQ(shape.contains(point.at), point.inside) << point.where;
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_NE(top->objectName(), QStringLiteral("window_shadow"));
}

}  // namespace
}  // namespace quillet
