// What a window feature may ask of the frame that holds it: a toast, what a server action came to,
// the busy views, the confirmation pop-up with an optional count-down, and a page of the frame.
// Features act through the ServerSession and show through this interface; they never reach into
// the frame's widgets. UI thread.
#pragma once

#include "actions/action_outcome.h"
#include "service/user_message.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace quillet {

class ServerSession;

// A question in the confirmation pop-up.
struct Confirmation {
  Confirmation(QString question_id, QString confirm_button_id, std::function<void()> on_confirm,
               int count_down_seconds = 0)
      : text_id(std::move(question_id)),
        button_id(std::move(confirm_button_id)),
        confirm(std::move(on_confirm)),
        count_down(count_down_seconds) {}

  QString text_id;                // the question
  QString button_id;              // the confirm button's text
  std::function<void()> confirm;  // runs after the pop-up has hidden
  int count_down = 0;             // > 0: the confirm button counts down these seconds first
  // Lines shown instead of the question's text, as plain text in the pop-up's smaller look (file
  // names from the disk); `tip` is the card's tool tip while it shows.
  QString lines;
  QString tip;
  // A panel of the feature's own, placed above the card while the pop-up shows (the change list).
  QPointer<QWidget> panel;
};

enum class BusyView {
  kStrip,       // the busy strip; the pages stay as they are
  kServerCall,  // the busy strip, and the pages take no input
  kLayer,       // the full-window busy layer
};

enum class FramePage { kLogin, kServer };

class WindowViews {
 public:
  virtual ~WindowViews() = default;

  virtual void ShowToast(const UserMessage& message) = 0;
  // The outcome's message as the toast; its further lines as the toast's tip (the time left of a
  // cool-down in the toast itself).
  virtual void ShowOutcome(const ActionOutcome& outcome) = 0;
  virtual void ShowBusy(BusyView view, bool busy) = 0;
  virtual void Confirm(Confirmation confirmation) = 0;
  virtual void ShowPage(FramePage page) = 0;
  // The overlay that takes input now (a feature's own page, the pop-up or the busy layer), or null.
  virtual QWidget* TopOverlay() const = 0;
  // The window, as the parent of the file and folder choosers.
  virtual QWidget* DialogParent() const = 0;
  // Asks the window to close; the features may still hold it open.
  virtual void CloseWindow() = 0;

  void ShowToastText(const QString& text_id) {
    UserMessage message;
    message.text_id = text_id;
    ShowToast(message);
  }
};

// From now on every server action that `session` announces shows its outcome in `views`, while
// `context` lives: the frame's one listener for what the features' actions came to.
void ShowFinishedActions(ServerSession& session, WindowViews& views, const QObject* context);

// True while server actions are allowed; otherwise shows the cool-down's refusal with the time
// left.
bool ReadyForServerAction(ServerSession& session, WindowViews& views);

// Shows `view` busy and returns what the action calls when it is done: `view` hides (the frame
// shows the outcome, as the session announces it). Dropped when `owner` (the feature) is gone.
std::function<void(const ActionOutcome&)> BusyUntilDone(WindowViews& views, BusyView view,
                                                        const QObject* owner);

// The control named `name` among `layout`'s children, or null: a feature's own controls in the
// skin layout.
template <typename Control = QWidget>
Control* LayoutControl(const QWidget* layout, const QString& name) {
  return layout ? layout->findChild<Control*>(name) : nullptr;
}

}  // namespace quillet
