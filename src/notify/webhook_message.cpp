/*
 * Builds the compact JSON body of a webhook message from one event: a fixed username and a single
 * embed whose title and description are cut to the chat services' limits.
 */
#include "notify/webhook_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillet {
namespace {

// Chat services cut an embed's title at 256 characters and its description at 4096.
constexpr int kMaxTitle = 256;
constexpr int kMaxDescription = 4096;
constexpr int kTestColour = 0x8A8A8A;

}  // namespace

QByteArray WebhookMessage(const NotifyEvent& event) {
  // Test events are grey; the others take their kind's colour.
  const int colour = event.test ? kTestColour : static_cast<int>(NotifyKindOf(event.kind).colour);
  QJsonObject embed{{QStringLiteral("title"), event.title.left(kMaxTitle)},
                    {QStringLiteral("description"), event.text.left(kMaxDescription)},
                    {QStringLiteral("color"), colour}};
  const QJsonObject message{{QStringLiteral("username"), QStringLiteral("quillet")},
                            {QStringLiteral("embeds"), QJsonArray{embed}}};
  return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

}  // namespace quillet
