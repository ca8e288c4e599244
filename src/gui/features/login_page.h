// The login page: the serial field, "Login" (also Enter in the field) and the purchase link. A
// login goes through the ServerSession; when it succeeds the server page shows and loggedIn tells
// the frame, otherwise the supplier's or the transport's reason shows as the toast. UI thread.
#pragma once

#include <QObject>
#include <QString>

class QAbstractButton;
class QLineEdit;

namespace quillet {

class ServerSession;
class WindowViews;

class LoginPage : public QObject {
  Q_OBJECT
 public:
  LoginPage(ServerSession& session, WindowViews& views, QWidget* layout);

  // The click of "confirm_button".
  void OnConfirmClick();
  // The serial in the field, without the spaces a paste may bring.
  QString Serial() const;
  QLineEdit* serial_field() const { return serial_field_; }

 signals:
  void loggedIn(const QString& serial);

 private:
  ServerSession& session_;
  WindowViews& views_;
  QLineEdit* serial_field_;
  QAbstractButton* login_button_;
};

}  // namespace quillet
