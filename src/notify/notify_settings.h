// The owner's notification settings, shared by the window and quillet-cli: the webhook address
// and a switch per kind. Kept in one file in the user's state folder, owner-only (0600 in a 0700
// folder) because the webhook address is a secret: whoever has it can post to the owner's
// channel. The address is never printed or logged; MaskedWebhookUrl is what may be shown.
// Read and written on one thread at a time; any thread.
#pragma once

#include "notify/notify_kinds.h"

#include <QMap>
#include <QString>

namespace quillet {

struct NotifySettings {
  QString webhook_url;              // empty: no webhook
  QMap<NotifyKind, bool> switches;  // kinds the owner switched; the rest keep their default

  bool IsOn(NotifyKind kind) const;
  void SetOn(NotifyKind kind, bool on) { switches[kind] = on; }

  // The settings in `file` (NotifySettingsPath() when empty); a missing or unreadable file gives
  // the defaults (unreadable is logged).
  static NotifySettings Load(const QString& file = {});
  // Writes them atomically, owner-only. False with `error` when the file cannot be written.
  bool Save(QString* error, const QString& file = {}) const;
};

// $XDG_STATE_HOME/quillet/notify.json (the state folder).
QString NotifySettingsPath();

// A webhook address we send to: https, or plain http to a loopback address; no user name or
// password in it. False with `why` (which never repeats the address).
bool IsAcceptableWebhookUrl(const QString& url, QString* why = nullptr);
// "https://host/…": what `notify show` and the window may show of the address.
QString MaskedWebhookUrl(const QString& url);

}  // namespace quillet
