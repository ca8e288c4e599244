// The desktop opener behind OpenUrl: an address reaches Qt's desktop services (observed through a
// URL handler registered for a test scheme), and an unusable address is refused with the warning.
#include "gui/toolkit/open_url.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

namespace quillet {
namespace {

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Catch(const QUrl& url) { urls << url; }
};

TEST(DesktopUrlOpener, HandsTheAddressToTheDesktop) {
  int argc = 1;
  char name[] = "gui_open_url_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("quillet-test", &catcher, "Catch");
  DesktopUrlOpener opener;
  SetUrlOpener(&opener);

  EXPECT_TRUE(OpenUrl("quillet-test://shop/palworld?x=1"));
  EXPECT_FALSE(OpenUrl("no scheme at all"));
  SetUrlOpener(nullptr);
  QDesktopServices::unsetUrlHandler("quillet-test");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl("quillet-test://shop/palworld?x=1"));
}

}  // namespace
}  // namespace quillet

#include "open_url_test.moc"
