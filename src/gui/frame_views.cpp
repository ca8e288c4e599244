/*
 * Implements WindowViews on the frame's own skin controls. The constructor finds the controls that
 * exist at once: the toast, the busy strip and layer, the pop-up and the pages. The labels and
 * buttons inside the overlays are found later, by BindOverlayContents. ShowBusy, ShowStillWaiting,
 * Confirm and the count-down methods first call EnsureOverlayContents, which builds those parts
 * early when needed. Successive questions share one ok button and one count-down timer, so Confirm
 * either restarts the count-down or stops the one still running. An event filter on the pop-up
 * clears the dense look and the feature's panel whenever the pop-up hides.
 */
#include "gui/frame_views.h"

#include "base/ostler_thread.h"
#include "gui/toolkit/modal_overlays.h"
#include "gui/toolkit/observable_controls.h"
#include "gui/toolkit/text_ids.h"
#include "service/text_ids.h"
#include "skin/language_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

namespace quillet {
namespace {

// Each busy text returns to this id when its view hides, which replaces the text that
// ShowStillWaiting set.
constexpr char kBusyTextId[] = "res_dealing";
// The pop-up's text shows a feature's lines in the skin's smaller "dense" look until it hides.
constexpr char kDenseProperty[] = "dense";
// Where a feature's panel sits: above the confirmation card, below the drag area.
const QRect kPanelRoom(98, 72, 400, 140);

// Turns a message into display text, looking each text id up in the current language table.
QString Resolve(const UserMessage& message) {
  return message.Resolve([](const QString& id) { return LanguageText(id); });
}

}  // namespace

FrameViews::FrameViews(QWidget* window, const ModalOverlays* overlays, const Options& options,
                       std::function<void()> build_rest)
    : QObject(window),
      window_(window),
      overlays_(overlays),
      options_(options),
      build_rest_(std::move(build_rest)) {
  toast_ = LayoutControl<QLabel>(window, QStringLiteral("floating_text"));
  busy_layer_ = LayoutControl(window, QStringLiteral("common_loading"));
  busy_strip_ = LayoutControl(window, QStringLiteral("loading_layout_v"));
  popup_ = LayoutControl(window, QStringLiteral("popwarning_layout"));
  pages_ = LayoutControl<QStackedWidget>(window, QStringLiteral("content_tab"));
  // The filter lets eventFilter see every Hide event of the pop-up, whichever button or call hid
  // it.
  if (popup_) popup_->installEventFilter(this);

  count_down_timer_.setInterval(options_.count_down_tick_ms);
  // Each tick lowers the value before showing it. With a count of 3 the button first reads 3, then
  // 2, 1 and 0. The fourth tick takes the value to -1, stops the timer, runs done and sets the
  // plain text id kept in userData back on the button.
  connect(&count_down_timer_, &QTimer::timeout, this, [this] {
    --count_down_value_;
    if (count_down_value_ >= 0) {
      ShowCountDownText();
      return;
    }
    count_down_timer_.stop();
    if (count_down_done_) count_down_done_();
    SetTextId(ok_button_, ok_button_->property("userData").toString());
  });
}

// The flag is set before the lookups, so a later call from either the window or
// EnsureOverlayContents returns at once and never subscribes the cancel and close buttons a second
// time.
void FrameViews::BindOverlayContents() {
  if (contents_bound_) return;
  contents_bound_ = true;
  busy_layer_text_ = LayoutControl<QLabel>(window_, QStringLiteral("common_loading_text"));
  busy_strip_text_ = LayoutControl<QLabel>(window_, QStringLiteral("loading_text"));
  popup_text_ = LayoutControl<QLabel>(window_, QStringLiteral("warning_text"));
  ok_button_ = LayoutControl<QAbstractButton>(window_, QStringLiteral("ok_button"));
  Subscribe(LayoutControl(window_, QStringLiteral("cancel_button")), QStringLiteral("click"),
            [this] { CancelConfirmation(); });
  Subscribe(LayoutControl(window_, QStringLiteral("close_warning")), QStringLiteral("click"),
            [this] { HideConfirmation(); });
}

// Until the contents are bound, build_rest_ builds the rest of the window first so that the
// lookups in BindOverlayContents find their labels and buttons; after that, this is only a check.
void FrameViews::EnsureOverlayContents() {
  if (contents_bound_) return;
  build_rest_();
  BindOverlayContents();
}

void FrameViews::ShowToast(const UserMessage& message) {
  if (!toast_) return;
  const QString text = Resolve(message);
  // A server's message is shown exactly as sent, never as markup; the toast takes no clicks.
  toast_->setTextFormat(Qt::PlainText);
  toast_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A bare text id goes through SetTextId; a message with a number, or one not given as an id, is
  // set as its resolved text.
  if (message.is_text_id() && !message.number)
    SetTextId(toast_, message.text_id);
  else
    SetLiteralText(toast_, text);
  toast_->setToolTip(text);
  const int window_width = window_->width();
  // The width is the text's width plus 40 px, kept between toast_min_width and the window's width.
  // With a 596 px window and a 100 px text, 140 is raised to 294, so the toast sits at x = (596 -
  // 294) / 2 = 151.
  const int width = std::clamp(QFontMetrics(toast_->font()).horizontalAdvance(text) + 40,
                               options_.toast_min_width, window_width);
  toast_->setFixedWidth(width);
  toast_->move(std::max(0, (window_width - width) / 2), toast_->y());
  toast_->show();
  toast_->raise();
  // The hide is posted on the UI thread after toast_duration_ms and bound weakly to the label, so
  // it does nothing once the label is gone.
  OstlerThread::PostDelayedTask(OstlerThread::UI, QUILLET_FROM_HERE,
                                BindWeak(toast_, [toast = toast_] { toast->hide(); }),
                                options_.toast_duration_ms);
}

void FrameViews::ShowOutcome(const ActionOutcome& outcome) {
  // In a cool-down refusal only the first detail line is shown. It joins the message as one server
  // text, so it is set literally and not through a text id.
  if (outcome.result == ActionResult::kCoolingDown && !outcome.details.isEmpty()) {
    // The refusal names the time left in the toast itself.
    ShowToast(UserMessage::FromServer(Resolve(outcome.message) + QLatin1Char(' ') +
                                      outcome.details.first()));
    return;
  }
  ShowToast(outcome.message);
  // Further lines (the time left, a file's name) are the owner's to read in full on hovering.
  if (!outcome.details.isEmpty() && toast_)
    toast_->setToolTip(toast_->toolTip() + QLatin1Char('\n') + outcome.details.join(u'\n'));
}

void FrameViews::ShowBusy(BusyView view, bool busy) {
  EnsureOverlayContents();
  if (view == BusyView::kLayer) {
    if (busy_layer_) {
      if (busy) busy_layer_->raise();  // first, so that it is the top overlay when it appears
      busy_layer_->setVisible(busy);
    }
    // The layer's text goes back to the default id only on hiding, so a still-waiting text lasts
    // while the layer shows.
    if (!busy && busy_layer_text_) SetTextId(busy_layer_text_, QString::fromLatin1(kBusyTextId));
    return;
  }
  // Only kServerCall disables the pages; kStrip and kServerCall both show the same strip.
  if (view == BusyView::kServerCall && pages_) pages_->setEnabled(!busy);
  busy_strip_->setVisible(busy);
  if (busy) busy_strip_->raise();
  if (!busy) SetTextId(busy_strip_text_, QString::fromLatin1(kBusyTextId));
}

void FrameViews::ShowStillWaiting() {
  EnsureOverlayContents();
  const QString id = QString::fromLatin1(text_ids::kWaitingForAnswer);
  SetTextId(busy_strip_text_, id);
  if (busy_layer_text_) SetTextId(busy_layer_text_, id);
}

void FrameViews::Confirm(Confirmation confirmation) {
  EnsureOverlayContents();
  popup_->raise();
  popup_->show();
  // Each question subscribes its own confirm to the shared ok button. The pop-up hides before
  // confirm runs, so confirm can open the next question.
  Subscribe(ok_button_, QStringLiteral("click"), [this, confirm = std::move(confirmation.confirm)] {
    HideConfirmation();
    if (confirm) confirm();
  });
  popup_text_->setTextFormat(Qt::PlainText);
  // The id is set first; lines, when given, overwrite it as literal text and turn on the dense
  // look, which the Hide filter turns off again.
  SetTextId(popup_text_, confirmation.text_id);
  if (!confirmation.lines.isEmpty()) {
    SetLiteralText(popup_text_, confirmation.lines);
    SetDenseText(true);
  }
  popup_text_->setToolTip(confirmation.tip);
  // A panel left from an earlier question is hidden, and then this question's panel, which may be
  // null, takes its place, with the pop-up as its parent.
  if (shown_panel_) shown_panel_->hide();
  shown_panel_ = confirmation.panel;
  if (shown_panel_) {
    shown_panel_->setParent(popup_);
    shown_panel_->setGeometry(kPanelRoom);
    shown_panel_->show();
    shown_panel_->raise();
  }
  // userData keeps the button's text id, both for the count-down label and for restoring the
  // button's text when the count-down ends.
  ok_button_->setProperty("userData", confirmation.button_id);
  if (confirmation.count_down > 0) {
    // Meanwhile the pop-up itself holds the focus, so that Enter neither confirms nor cancels;
    // the confirm button takes it when the count-down ends.
    ok_button_->setEnabled(false);
    popup_->setFocus(Qt::OtherFocusReason);
    StartCountDown(confirmation.count_down, [this] {
      ok_button_->setEnabled(true);
      // Unless the owner has moved on to another of the pop-up's buttons.
      QWidget* focus = QApplication::focusWidget();
      if (popup_->isVisible() && (!focus || focus == popup_))
        ok_button_->setFocus(Qt::OtherFocusReason);
    });
    return;
  }
  // A count-down an earlier pop-up left running (closed with "close_warning") ends here, so it
  // cannot rewrite or disable this pop-up's button.
  count_down_timer_.stop();
  count_down_done_ = nullptr;
  SetTextId(ok_button_, confirmation.button_id);
  ok_button_->setEnabled(true);
  ok_button_->setFocus();
}

// The first label shows at once, before the first tick. Calling this again replaces a running
// count-down, because the value and done are overwritten.
void FrameViews::StartCountDown(int count, std::function<void()> done) {
  EnsureOverlayContents();
  count_down_value_ = count;
  count_down_done_ = std::move(done);
  ShowCountDownText();
  count_down_timer_.start();
}

// With userData "res_restart" and a value of 3, the button reads that id's language text followed
// by "(3)".
void FrameViews::ShowCountDownText() {
  SetLiteralText(ok_button_, QStringLiteral("%1(%2)")
                                 .arg(LanguageText(ok_button_->property("userData").toString()))
                                 .arg(count_down_value_));
}

// Unlike close_warning, which only hides the pop-up, cancel also stops the count-down and enables
// the button again; done does not run.
void FrameViews::CancelConfirmation() {
  EnsureOverlayContents();
  HideConfirmation();
  count_down_timer_.stop();
  ok_button_->setEnabled(true);
}

void FrameViews::HideConfirmation() { popup_->hide(); }

// True only when the pop-up is the overlay that takes input, so Esc cannot cancel it from beneath
// the busy layer.
bool FrameViews::confirmation_on_top() const {
  return popup_ && overlays_ && overlays_->TopOverlay() == popup_;
}

bool FrameViews::eventFilter(QObject* watched, QEvent* event) {
  if (watched == popup_ && event->type() == QEvent::Hide) {
    // What a feature put into the pop-up belongs to that question only.
    SetDenseText(false);
    if (shown_panel_) shown_panel_->hide();
  }
  // Returning the base result lets the Hide event go on as usual.
  return QObject::eventFilter(watched, event);
}

// Changing a dynamic property does not restyle a widget on its own; unpolish and polish make the
// skin's rules on "dense" apply. The early return skips the restyle when the value is unchanged.
void FrameViews::SetDenseText(bool dense) {
  if (!popup_text_ || popup_text_->property(kDenseProperty).toBool() == dense) return;
  popup_text_->setProperty(kDenseProperty, dense);
  if (!dense) popup_text_->setToolTip(QString());
  popup_text_->style()->unpolish(popup_text_);
  popup_text_->style()->polish(popup_text_);
}

void FrameViews::ShowPage(FramePage page) {
  // In the content_tab stack, index 0 is the login page and index 1 is the server page.
  if (pages_) pages_->setCurrentIndex(page == FramePage::kLogin ? 0 : 1);
}

QWidget* FrameViews::TopOverlay() const { return overlays_ ? overlays_->TopOverlay() : nullptr; }

void FrameViews::CloseWindow() { window_->close(); }

}  // namespace quillet
