// The main window's shared views, as features see them (WindowViews): the toast, the busy strip and
// the busy layer, the confirmation pop-up with its count-down, a change panel above the pop-up's
// card, and the login and server pages. It works on the frame's own controls of the skin layout.
// UI thread.
#pragma once

#include "gui/features/window_views.h"

#include <QTimer>

#include <functional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace quillet {

class ModalOverlays;

class FrameViews : public QObject, public WindowViews {
  Q_OBJECT
 public:
  struct Options {
    int count_down_tick_ms = 1000;
    int toast_duration_ms = 5000;
    int toast_min_width = 294;
  };

  // `window` holds the frame's controls; `overlays` keeps them modal. The overlays' contents are
  // built after the window's first paint: `build_rest` builds them at once when one is needed
  // sooner, and the window calls BindOverlayContents once they are there.
  FrameViews(QWidget* window, const ModalOverlays* overlays, const Options& options,
             std::function<void()> build_rest);

  // Finds the overlays' contents (texts and buttons) and connects their buttons; once only.
  void BindOverlayContents();

  void ShowToast(const UserMessage& message) override;
  void ShowOutcome(const ActionOutcome& outcome) override;
  void ShowBusy(BusyView view, bool busy) override;
  void Confirm(Confirmation confirmation) override;
  void ShowPage(FramePage page) override;
  QWidget* TopOverlay() const override;
  QWidget* DialogParent() const override { return window_; }
  void CloseWindow() override;

  // The request is out and the answer is awaited: the busy strip and layer say so until they hide.
  void ShowStillWaiting();
  // The confirm button counts down from `count`, then `done` runs.
  void StartCountDown(int count, std::function<void()> done);
  // The pop-up's cancel: hides it and ends a count-down.
  void CancelConfirmation();
  bool confirmation_on_top() const;
  const QTimer& count_down_timer() const { return count_down_timer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The overlays' contents, built first if the window has not built them yet.
  void EnsureOverlayContents();
  void HideConfirmation();
  void SetDenseText(bool dense);
  void ShowCountDownText();

  QWidget* window_;
  const ModalOverlays* overlays_;
  Options options_;
  QTimer count_down_timer_;
  int count_down_value_ = 0;
  std::function<void()> count_down_done_;
  std::function<void()> build_rest_;
  bool contents_bound_ = false;
  QPointer<QWidget> shown_panel_;

  QLabel* toast_ = nullptr;
  QWidget* busy_layer_ = nullptr;
  QLabel* busy_layer_text_ = nullptr;
  QWidget* busy_strip_ = nullptr;
  QLabel* busy_strip_text_ = nullptr;
  QWidget* popup_ = nullptr;
  QLabel* popup_text_ = nullptr;
  QAbstractButton* ok_button_ = nullptr;
  QStackedWidget* pages_ = nullptr;
};

}  // namespace quillet
