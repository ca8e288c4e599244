// Keeps a window's full-window overlays modal. An overlay is a widget marked with the dynamic
// property "overlay" (Mark) that covers the window or a page of it: the confirmation pop-up, the
// busy layer, the save-game pages. While one is shown, nothing beneath it takes input: clicks,
// wheel turns, keys and shortcuts meant for controls outside the top overlay are dropped, Tab and
// Shift+Tab cycle through the top overlay's controls only, and the focus moves into the overlay
// when it appears and back to where it was when the last overlay goes. Enter (or Return) clicks the
// focused button, as Space does, wherever the focus may be. A few widgets (the close
// button, the toast) are kept above every overlay; the close button keeps working in any state.
//
// One object per window, owned by the window; it watches the application's events for widgets of
// that window only. UI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quillet {

class ModalOverlays : public QObject {
  Q_OBJECT
 public:
  static constexpr char kOverlayProperty[] = "overlay";

  // Watches `window`; `on_top` are kept above every overlay in this order (the last is topmost)
  // and keep their input.
  ModalOverlays(QWidget* window, const QList<QWidget*>& on_top);
  ~ModalOverlays() override;
  ModalOverlays(const ModalOverlays&) = delete;
  ModalOverlays& operator=(const ModalOverlays&) = delete;

  // Makes `widget` an overlay: while it is shown, nothing beneath it takes input.
  static void Mark(QWidget* widget);
  static bool IsOverlay(const QWidget* widget);

  // The shown overlay highest in the stacking order, or null when none is shown.
  QWidget* TopOverlay() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether input for `target` must be dropped while `top` is the top overlay.
  bool IsBeneath(const QWidget* target, const QWidget* top) const;
  void Register(QWidget* overlay);
  void OnOverlayShownOrHidden();
  void KeepOnTop();
  // The controls of `overlay` that Tab reaches, in the window's tab order.
  QList<QWidget*> TabStops(const QWidget* overlay) const;
  void MoveFocusInto(QWidget* overlay);
  void CycleFocus(QWidget* overlay, bool forward);

  QPointer<QWidget> window_;
  QList<QPointer<QWidget>> on_top_;
  QList<QPointer<QWidget>> overlays_;
  // The focus before the first overlay appeared; it gets the focus back when the last one goes.
  QPointer<QWidget> focus_before_;
  QPointer<QWidget> shown_top_;
  bool any_shown_ = false;
  bool raising_ = false;
};

}  // namespace quillet
