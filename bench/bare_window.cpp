// A bare Qt 6 widget program, the yardstick of window_start: one empty top-level QWidget of the
// main window's size, shown as soon as the application exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(596, 700);
  window.show();
  return QApplication::exec();
}
