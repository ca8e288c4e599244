#include "gui/toolkit/modal_overlays.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

namespace quillet {
namespace {

// A bound on walking the focus chain, in case a chain is broken into a loop that misses the window.
constexpr int kMaxChainLength = 100000;

bool IsWithin(const QWidget* widget, const QWidget* container) {
  return widget == container || container->isAncestorOf(widget);
}

// Whether `a` is painted above `b`: a descendant lies above its ancestor; otherwise the later of
// the two siblings under their common parent.
bool StacksAbove(const QWidget* a, const QWidget* b) {
  if (b->isAncestorOf(a)) return true;
  if (a->isAncestorOf(b)) return false;
  for (const QWidget* x = a; x; x = x->parentWidget()) {
    const QWidget* parent = x->parentWidget();
    if (!parent) break;
    for (const QWidget* y = b; y; y = y->parentWidget()) {
      if (y->parentWidget() != parent) continue;
      const QObjectList& siblings = parent->children();
      return siblings.indexOf(const_cast<QWidget*>(x)) > siblings.indexOf(const_cast<QWidget*>(y));
    }
  }
  return false;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

// Tab or Shift+Tab without Ctrl or Alt: +1 forward, -1 backward, 0 for any other key.
int TabDirection(const QKeyEvent* key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return 0;
  if (key->key() == Qt::Key_Backtab) return -1;
  if (key->key() != Qt::Key_Tab) return 0;
  return (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
}

}  // namespace

ModalOverlays::ModalOverlays(QWidget* window, const QList<QWidget*>& on_top) : window_(window) {
  for (QWidget* widget : on_top)
    if (widget) on_top_.append(widget);
  for (QWidget* widget : window->findChildren<QWidget*>())
    if (IsOverlay(widget)) Register(widget);
  shown_top_ = TopOverlay();
  any_shown_ = shown_top_ != nullptr;
  KeepOnTop();
  QCoreApplication::instance()->installEventFilter(this);
}

ModalOverlays::~ModalOverlays() {
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
}

void ModalOverlays::Mark(QWidget* widget) {
  if (widget) widget->setProperty(kOverlayProperty, true);
}

bool ModalOverlays::IsOverlay(const QWidget* widget) {
  return widget && widget->property(kOverlayProperty).toBool();
}

QWidget* ModalOverlays::TopOverlay() const {
  QWidget* top = nullptr;
  for (const QPointer<QWidget>& overlay : overlays_) {
    // Shown, or to be shown with the window; an overlay on a page that is not current is not.
    if (!overlay || !overlay->isVisibleTo(window_)) continue;
    if (!top || StacksAbove(overlay, top)) top = overlay;
  }
  return top;
}

bool ModalOverlays::IsBeneath(const QWidget* target, const QWidget* top) const {
  // The window itself and the overlay's containers see only what the overlay passes up to them.
  if (target == window_ || IsWithin(target, top) || target->isAncestorOf(top)) return false;
  for (const QPointer<QWidget>& kept : on_top_)
    if (kept && IsWithin(target, kept)) return false;
  return true;
}

namespace {

// Enter or Return (on the keypad too, without other modifiers) on an enabled button that holds the
// focus.
bool PressesFocusedButton(const QWidget* widget, const QKeyEvent* key) {
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  const auto* button = qobject_cast<const QAbstractButton*>(widget);
  return button && button->isEnabled() && button->hasFocus();
}

}  // namespace

bool ModalOverlays::eventFilter(QObject* watched, QEvent* event) {
  if (!window_ || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  const QEvent::Type type = event->type();
  switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
      if (IsOverlay(widget) && widget->window() == window_) {
        Register(widget);
        OnOverlayShownOrHidden();
      }
      return false;
    case QEvent::ZOrderChange:
      if (raising_ || widget->window() != window_) return false;
      if (IsOverlay(widget)) {
        // Raising a shown overlay may make it the top one.
        Register(widget);
        OnOverlayShownOrHidden();
      } else if (widget->parentWidget() == window_ && !on_top_.contains(widget)) {
        KeepOnTop();
      }
      return false;
    case QEvent::ChildAdded:
      // A widget added to the window later would otherwise lie above the kept ones.
      if (widget == window_ && !raising_) KeepOnTop();
      return false;
    case QEvent::FocusIn:
      if (widget->window() == window_) {
        if (QWidget* top = TopOverlay(); top && IsBeneath(widget, top)) {
          // Something gave a control beneath the focus; take it back once that has settled.
          QTimer::singleShot(0, this, [this] {
            QWidget* now_top = TopOverlay();
            QWidget* focus = window_ ? window_->focusWidget() : nullptr;
            if (now_top && focus && IsBeneath(focus, now_top)) MoveFocusInto(now_top);
          });
        }
      }
      return false;
    default:
      break;
  }
  if (!IsInput(type) || widget->window() != window_) return false;
  QWidget* top = TopOverlay();
  if (type == QEvent::KeyPress && PressesFocusedButton(widget, static_cast<QKeyEvent*>(event))) {
    // Enter works on a focused button as Space does, on the pop-ups and the pages alike.
    if (!top || !IsBeneath(widget, top)) {
      if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
        static_cast<QAbstractButton*>(widget)->click();
      return true;
    }
  }
  if (!top) return false;
  if (type == QEvent::KeyPress) {
    if (const int direction = TabDirection(static_cast<QKeyEvent*>(event)); direction != 0) {
      CycleFocus(top, direction > 0);
      return true;
    }
  }
  return IsBeneath(widget, top);
}

void ModalOverlays::Register(QWidget* overlay) {
  if (overlays_.contains(overlay)) return;
  overlays_.append(overlay);
  // A shown overlay that is deleted sends no Hide event.
  connect(overlay, &QObject::destroyed, this, [this] {
    QTimer::singleShot(0, this, [this] {
      if (window_) OnOverlayShownOrHidden();
    });
  });
}

void ModalOverlays::OnOverlayShownOrHidden() {
  QWidget* top = TopOverlay();
  QWidget* focus = window_->focusWidget();
  if (top) {
    if (!any_shown_) focus_before_ = focus;
    if (top != shown_top_ && (!focus || !IsWithin(focus, top))) MoveFocusInto(top);
    KeepOnTop();
  } else if (any_shown_) {
    QWidget* before = focus_before_;
    if (before && before->isVisibleTo(window_) && before->isEnabled())
      before->setFocus(Qt::OtherFocusReason);
    else if (focus && !focus->isVisibleTo(window_))
      focus->clearFocus();  // a hidden button keeps no keys: Space would still press it
    focus_before_ = nullptr;
  }
  any_shown_ = top != nullptr;
  shown_top_ = top;
}

void ModalOverlays::KeepOnTop() {
  raising_ = true;
  for (const QPointer<QWidget>& kept : on_top_)
    if (kept) kept->raise();
  raising_ = false;
}

QList<QWidget*> ModalOverlays::TabStops(const QWidget* overlay) const {
  QList<QWidget*> stops;
  QWidget* widget = window_;
  for (int step = 0; step < kMaxChainLength; ++step) {
    widget = widget->nextInFocusChain();
    if (!widget || widget == window_) break;
    if (overlay->isAncestorOf(widget) && widget->isVisibleTo(window_) && widget->isEnabled() &&
        (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
      stops.append(widget);
  }
  return stops;
}

void ModalOverlays::MoveFocusInto(QWidget* overlay) {
  const QList<QWidget*> stops = TabStops(overlay);
  // An overlay without controls (the busy layer) takes the focus itself, so keys go nowhere.
  QWidget* target = stops.isEmpty() ? overlay : stops.first();
  target->setFocus(Qt::OtherFocusReason);
}

void ModalOverlays::CycleFocus(QWidget* overlay, bool forward) {
  const QList<QWidget*> stops = TabStops(overlay);
  if (stops.isEmpty()) {
    overlay->setFocus(Qt::OtherFocusReason);
    return;
  }
  const qsizetype count = stops.size();
  const qsizetype current = stops.indexOf(window_->focusWidget());
  qsizetype next = 0;
  if (current < 0)
    next = forward ? 0 : count - 1;
  else
    next = (current + (forward ? 1 : count - 1)) % count;
  stops[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace quillet
