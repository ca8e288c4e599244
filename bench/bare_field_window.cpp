// A bare Qt 6 widget program with one line edit, the second yardstick of window_start: the empty
// window of bare_window with the login page's serial field (its size, place and placeholder text)
// and nothing else. A line edit lays out its text as it is made, so this program sets up the
// fonts before its window is mapped, as every window that shows a text field does.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.resize(596, 700);
  auto* field = new QLineEdit(&window);
  field->setPlaceholderText(QStringLiteral("Please enter the authorization serial number."));
  field->setGeometry(80, 278, 436, 48);
  window.show();
  return QApplication::exec();
}
