// The window program's desktop identity on the real loop, offscreen: the application's name is the
// desktop entry's StartupWMClass (the X11 class of the window), its desktop file name the entry's
// id (the Wayland app id), and the window and task bar show the product icon from the skin at the
// sizes desktops ask for once the window has been painted.
#include "base/ostler_main_loop.h"
#include "base/product_info.h"
#include "gui/process_starter.h"
#include "gui/toolkit/ost_window_base.h"
#include "gui/toolkit/product_icon.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillet {
namespace {

int g_argc = 1;
char g_arg0[] = "desktop_identity_test";
char* g_argv[] = {g_arg0, nullptr};

// The "[Desktop Entry]" keys of the desktop file at `path`.
QHash<QString, QString> ReadDesktopEntry(const QString& path) {
  QHash<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
  bool in_entry = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith('[')) in_entry = line == QLatin1String("[Desktop Entry]");
    const qsizetype equals = line.indexOf('=');
    if (in_entry && equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
  }
  return keys;
}

// The share of the picture's pixels that are drawn (not transparent).
double DrawnShare(const QPixmap& picture) {
  const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  qint64 drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  return image.isNull() ? 0.0 : double(drawn) / (image.width() * image.height());
}

class IdentityStarter : public ProcessStarter {
 public:
  IdentityStarter() : ProcessStarter(nullptr) {}
  QString application_name;
  QString desktop_file_name;
  // For the application's icon and the window's: the sizes it holds, and the drawn share of its
  // picture at 16, 32, 48 and 256 pixels (pictures exist only while the application does).
  struct IconSeen {
    QList<QSize> sizes;
    QList<double> drawn_shares;
  };
  IconSeen application_icon;
  IconSeen window_icon;
  bool painted = false;

  static IconSeen Look(const QIcon& icon) {
    IconSeen seen{icon.availableSizes(), {}};
    for (const int side : {16, 32, 48, 256}) {
      const QPixmap picture = icon.pixmap(QSize(side, side));
      seen.drawn_shares << (picture.size() == QSize(side, side) ? DrawnShare(picture) : 0.0);
    }
    return seen;
  }

  void PreRun() override {
    ProcessStarter::PreRun();
    application_name = QCoreApplication::applicationName();
    desktop_file_name = QGuiApplication::desktopFileName();
    auto* window = qobject_cast<OstWindowBase*>(main_window());
    if (!window) {
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
      return;
    }
    // Looked at once the icon has been handed out after the first paint (this connection runs
    // after the starter's own), or after 10 s with whatever is there.
    QObject::connect(window, &OstWindowBase::firstPainted, qApp, [this, window] {
      painted = true;
      application_icon = Look(QApplication::windowIcon());
      window_icon = Look(window->windowIcon());
      QCoreApplication::quit();
    });
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
  }
};

TEST(DesktopIdentity, ClassDesktopFileNameAndIconMatchTheDesktopEntry) {
  const QHash<QString, QString> entry = ReadDesktopEntry(QStringLiteral(QUILLET_DESKTOP_FILE));
  ASSERT_FALSE(entry.isEmpty()) << QUILLET_DESKTOP_FILE;
  const QString id = QString::fromLatin1(DesktopEntryId());
  EXPECT_EQ(QFileInfo(QStringLiteral(QUILLET_DESKTOP_FILE)).completeBaseName(), id);
  EXPECT_EQ(entry.value("Icon"), id);

  IdentityStarter starter;
  {
    OstlerMainLoop loop(&starter, g_argc, g_argv);
    EXPECT_EQ(loop.Run(), 0);
  }
  ASSERT_TRUE(starter.painted) << "the window was not painted within 10 s";
  EXPECT_EQ(starter.application_name, entry.value("StartupWMClass"));
  EXPECT_EQ(starter.desktop_file_name, id);

  for (const auto* icon : {&starter.application_icon, &starter.window_icon}) {
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
      EXPECT_TRUE(icon->sizes.contains(QSize(side, side))) << side;
    // The rounded square fills most of each picture; a blank or missing picture draws nothing.
    ASSERT_EQ(icon->drawn_shares.size(), 4);
    for (const double share : icon->drawn_shares) EXPECT_GT(share, 0.7);
  }
}

}  // namespace
}  // namespace quillet
