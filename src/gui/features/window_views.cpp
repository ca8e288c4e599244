/*
 * Helpers that features call around server actions: a gate that refuses while the session is
 * cooling down, one listener that shows each announced outcome through the views, and a busy view
 * that is turned on now and turned off by the callback it returns.
 */
#include "gui/features/window_views.h"

#include "actions/server_session.h"
#include "base/ostler_thread.h"

namespace quillet {

bool ReadyForServerAction(ServerSession& session, WindowViews& views) {
  const ActionOutcome cooling = session.CheckCooldown();
  if (cooling.ok()) return true;
  views.ShowOutcome(cooling);
  return false;
}

void ShowFinishedActions(ServerSession& session, WindowViews& views, const QObject* context) {
  QObject::connect(
      &session, &ServerSession::actionFinished, context,
      [&views](ServerActionKind, const ActionOutcome& outcome) { views.ShowOutcome(outcome); });
}

std::function<void(const ActionOutcome&)> BusyUntilDone(WindowViews& views, BusyView view,
                                                        const QObject* owner) {
  views.ShowBusy(view, true);
  return BindWeak(owner, [&views, view](const ActionOutcome&) { views.ShowBusy(view, false); });
}

}  // namespace quillet
