// The server page's load and restart: the status row with the memory load's colour, icon and text
// ("Refresh" reads it again), and "Restart" after a confirmation, both through the ServerSession
// with its shared cool-down. UI thread.
#pragma once

#include <QObject>

class QAbstractButton;
class QLabel;

namespace quillet {

class GradientRow;
class ServerSession;
class WindowViews;

class ServerPage : public QObject {
  Q_OBJECT
 public:
  ServerPage(ServerSession& session, WindowViews& views, QWidget* layout);

  void RefreshServerMemory();
  // `percent` in 0..100, or the missing-load value for "unknown".
  void ShowServerLoad(int percent);
  // The click of "reboot_btn": the cool-down, then the confirmation.
  void OnClickReboot();
  void RebootServer();

 private:
  ServerSession& session_;
  WindowViews& views_;
  QAbstractButton* refresh_button_;
  QLabel* status_label_;
  GradientRow* status_row_;
};

}  // namespace quillet
