// The switches of a restart that warns the players and saves first; see warned_restart_switches.h.
#include "cli/warned_restart_switches.h"

#include "base/app_config.h"
#include "base/command_line.h"
#include "cli/game_link_access.h"
#include "game/game_link.h"
#include "game/restart_countdown.h"

#include <QFile>

namespace quillet::cli {
namespace {

bool SwitchGiven(const char* name) {
  return CommandLine::ForCurrentProcess().HasSwitch(QLatin1String(name));
}

}  // namespace

QStringList WarnedRestartValueSwitches() {
  return {QStringLiteral("countdown"), QStringLiteral("message"), QStringLiteral("max-wait")};
}

// Looks at the command line itself, so --when-empty, which carries no value, counts too.
bool WarnedRestartAsked() {
  return SwitchGiven("countdown") || SwitchGiven("when-empty") || SwitchGiven("message") ||
         SwitchGiven("max-wait");
}

bool ReadWarnedRestartPlan(const SwitchValues& values, WarnedRestartPlan* plan, QString* why) {
  // A reading error, such as a switch given twice or without its value, is reported before any
  // value is checked.
  if (!values.error.isEmpty()) return *why = values.error, false;
  if (values.Has(QStringLiteral("countdown")) &&
      !ParseDuration(values.Value(QStringLiteral("countdown")), &plan->countdown_seconds))
    return *why = QStringLiteral("--countdown needs a time such as 10m, 90s or 600."), false;
  // --message is refused without --countdown even when its text is fine.
  if (values.Has(QStringLiteral("message")) && !values.Has(QStringLiteral("countdown")))
    return *why = QStringLiteral("--message belongs to --countdown."), false;
  plan->owner_words = values.Value(QStringLiteral("message"));
  plan->when_empty = SwitchGiven("when-empty");
  // --max-wait is refused both without --when-empty and when its time does not parse, with one
  // shared text.
  if (values.Has(QStringLiteral("max-wait")) &&
      (!plan->when_empty ||
       !ParseDuration(values.Value(QStringLiteral("max-wait")), &plan->max_wait_seconds)))
    return *why = QStringLiteral("--max-wait needs --when-empty and a time such as 30m."), false;
  plan->second_ms = AppConfig::Get().game_second_ms;
  return true;
}

// Each switch is rebuilt as "--name=value", so the later command line never has a value standing
// as a separate argument. The order is countdown, message, when-empty, max-wait; for example
// "--countdown 10m --when-empty" gives "--countdown=10m" and "--when-empty".
QStringList WarnedRestartArguments(const SwitchValues& values) {
  QStringList arguments;
  const auto add = [&](const QString& name) {
    if (values.Has(name)) arguments << QStringLiteral("--%1=%2").arg(name, values.Value(name));
  };
  add(QStringLiteral("countdown"));
  add(QStringLiteral("message"));
  if (SwitchGiven("when-empty")) arguments << QStringLiteral("--when-empty");
  add(QStringLiteral("max-wait"));
  return arguments;
}

std::optional<GameClient> WarnedRestartClient(CommandContext* context, QString* why) {
  // No link file means no link is set: nothing is returned and `why` is left untouched.
  if (!QFile::exists(GameLinkPath())) return std::nullopt;
  return LinkedGameClient(context, why);
}

WarnedRestart* MakeWarnedRestart(CommandContext* context, std::optional<GameClient> client,
                                 const QString& link_why, const WarnedRestartPlan& plan,
                                 QObject* parent, const std::function<void(const QString&)>& note) {
  auto* restart = new WarnedRestart(context->session(), std::move(client), plan, parent);
  QObject::connect(restart, &WarnedRestart::note, parent, note);
  // The link's problem goes straight to `note`, so it comes before any of the restart's own step
  // lines.
  if (!link_why.isEmpty()) note(QStringLiteral("The game link cannot be used: ") + link_why);
  return restart;
}

}  // namespace quillet::cli
