// The server page's load and restart: the status row with the memory load's colour, icon and text
// ("Refresh" reads it again), and "Restart" after a confirmation, both through the ServerSession
// with its shared cool-down. With the game link, the restart's confirmation offers the warned
// restart (GameRestart). UI thread.
#pragma once

#include <QObject>

class QAbstractButton;
class QLabel;

namespace quillet {

class GameRestart;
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
  // The warned restart the confirmation offers when the game link is usable.
  void SetGameRestart(GameRestart* restart) { game_restart_ = restart; }

 private:
  ServerSession& session_;
  WindowViews& views_;
  QAbstractButton* refresh_button_;
  QLabel* status_label_;
  GradientRow* status_row_;
  GameRestart* game_restart_ = nullptr;
};

}  // namespace quillet
