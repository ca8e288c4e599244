#include "gui/features/window_views.h"

#include "actions/server_session.h"

namespace quillet {

bool ReadyForServerAction(ServerSession& session, WindowViews& views) {
  const ActionOutcome cooling = session.CheckCooldown();
  if (cooling.ok()) return true;
  views.ShowOutcome(cooling);
  return false;
}

}  // namespace quillet
