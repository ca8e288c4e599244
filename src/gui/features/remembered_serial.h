// The serial remembered on this computer, in the window: the login page's check "Remember on this
// computer" and the server page's "Forget this serial". At start a serial remembered in the
// desktop's secret store fills the login field, masked, so that the owner only presses Login; a
// login that succeeds with the check on stores the serial; the forget button removes it. Without
// a reachable store the check is disabled with a tool tip that says why. The store is the
// platform's SerialStore; nothing here writes a file. UI thread.
#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class QLineEdit;

namespace quillet {

class WindowViews;

class RememberedSerial : public QObject {
  Q_OBJECT
 public:
  // `layout` holds the check and the forget button; `serial_field` is the login page's.
  RememberedSerial(WindowViews& views, QWidget* layout, QLineEdit* serial_field);

  // Asks the store for a remembered serial (and whether there is a store at all).
  void Start();
  // The login with `serial` succeeded: stores it when the check is on.
  void OnLoginSucceeded(const QString& serial);
  // Re-resolves the check's tool tip after a language switch.
  void Retranslate();

  bool store_available() const { return store_available_; }

 private:
  void ShowStore(bool available, const QString& why);
  void Forget();

  WindowViews& views_;
  QLineEdit* serial_field_;
  QAbstractButton* remember_check_;
  QAbstractButton* forget_button_;
  bool store_available_ = false;
  QString unavailable_reason_;
};

}  // namespace quillet
