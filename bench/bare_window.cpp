// The yardsticks of window_start, bare Qt 6 widget programs: one empty top-level QWidget of the
// main window's size, shown as soon as the application exists (bare_window). Built with
// BARE_WINDOW_WITH_FIELD (bare_field_window), the window also holds one line edit with the login
// page's serial field's size, place and placeholder text: a line edit lays out its text as it is
// made, so that program sets up the fonts before its window is mapped, as every window that shows
// a text field does.
#include <QApplication>
#include <QWidget>
#ifdef BARE_WINDOW_WITH_FIELD
#include <QLineEdit>
#endif

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(596, 700);
#ifdef BARE_WINDOW_WITH_FIELD
  auto* field = new QLineEdit(&window);
  field->setPlaceholderText(QStringLiteral("Please enter the authorization serial number."));
  field->setGeometry(80, 278, 436, 48);
#endif
  window.show();
  return QApplication::exec();
}
