#include "cli/cli_notifier.h"

#include <cstdio>

namespace quillet::cli {

Notifier* UnattendedNotifier(CommandContext* context, ActionSource source) {
  Notifier::Options options;
  options.show = [](const UserMessage& message) { return Show(message); };
  auto* notifier = new Notifier(options, context);
  notifier->Follow(&context->session(), source);
  QObject::connect(notifier, &Notifier::deliveryFailed, context, [](const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
  });
  return notifier;
}

}  // namespace quillet::cli
