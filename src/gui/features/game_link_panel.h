// The server page's game link: the link "game_link_button" in the skin layout opens a panel of
// ours over the page. Without a link it asks for the game server's address and REST port and,
// unless the local settings file holds the AdminPassword, for the password in a field that never
// shows it; "Link" checks the address (an address on the internet is linked only after a
// confirmation that the password would cross it in clear). With a link it shows the game's
// version, players n/max, fps, uptime, in-game day and who is online, and "Unlink". The link's
// own text sums up who is online. While the server page shows in a visible window the reading is
// refreshed every 15 seconds of the game's clock (game/second_ms); hidden, it pauses. UI thread.
#pragma once

#include <QObject>
#include <QTimer>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace quillet {

class GameLinkState;
class WindowViews;

class GameLinkPanel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRefreshSeconds = 15;

  // `layout` is the window that holds the server page and the link.
  GameLinkPanel(GameLinkState& link, WindowViews& views, QWidget* layout);

  QFrame* panel() const { return panel_; }
  // Whether the timed refresh runs now.
  bool refreshing() const { return refresh_timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Open();
  void OnClickLink();
  void LinkTo(const QString& address_text, const QString& password);
  void OnClickUnlink();
  // Shows the link and its last reading.
  void Show();
  // Starts or pauses the timed refresh as the window and page are.
  void UpdateRefresh();
  void Place();

  GameLinkState& link_;
  WindowViews& views_;
  QWidget* window_;
  QStackedWidget* pages_ = nullptr;
  QWidget* page_ = nullptr;
  QAbstractButton* link_button_ = nullptr;
  QFrame* panel_ = nullptr;
  QWidget* link_form_ = nullptr;
  QLineEdit* address_edit_ = nullptr;
  QLineEdit* password_edit_ = nullptr;
  QLabel* password_hint_ = nullptr;
  QLabel* error_ = nullptr;
  QAbstractButton* confirm_button_ = nullptr;
  QWidget* linked_part_ = nullptr;
  QLabel* status_text_ = nullptr;
  QLabel* players_text_ = nullptr;
  QTimer refresh_timer_;
  bool linking_ = false;
};

}  // namespace quillet
