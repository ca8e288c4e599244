// The JSON a webhook receives, in the chat-webhook shape that Discord and the services copying it
// read: a "username", and one entry of "embeds" with the title, the description and the colour
// of the event's kind (a test message in grey). Pure; any thread.
#pragma once

#include "notify/notify_event.h"

#include <QByteArray>

namespace quillet {

QByteArray WebhookMessage(const NotifyEvent& event);

}  // namespace quillet
