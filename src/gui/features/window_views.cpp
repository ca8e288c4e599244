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

std::function<void(const ActionOutcome&)> BusyUntilDone(WindowViews& views, BusyView view,
                                                        const QObject* owner) {
  views.ShowBusy(view, true);
  return BindWeak(owner, [&views, view](const ActionOutcome& outcome) {
    views.ShowBusy(view, false);
    views.ShowOutcome(outcome);
  });
}

}  // namespace quillet
