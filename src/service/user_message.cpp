/*
 * Resolve turns a message into the text it shows. A server literal is shown as it is. A text id is
 * looked up, then FormatPercentText fills its %d, and then FillStringPlaceholders fills its %ls.
 */
#include "service/user_message.h"

namespace quillet {

UserMessage UserMessage::FromId(const char* id, std::optional<int> number) {
  UserMessage message;
  message.text_id = QString::fromLatin1(id);
  message.number = number;
  return message;
}

UserMessage UserMessage::FromIdWith(const char* id, const QStringList& arguments) {
  UserMessage message = FromId(id);
  message.arguments = arguments;
  return message;
}

UserMessage UserMessage::FromServer(const QString& text) {
  UserMessage message;
  message.literal = text;
  return message;
}

QString UserMessage::Resolve(const std::function<QString(const QString&)>& lookup) const {
  if (!is_text_id()) return literal;
  // Without a lookup, the id itself is shown.
  QString text = lookup ? lookup(text_id) : text_id;
  if (number) text = FormatPercentText(text, *number);
  // Last, so that a value's own "%d" or "%ls" is never taken for a placeholder.
  return arguments.isEmpty() ? text : FillStringPlaceholders(text, arguments);
}

QString FillStringPlaceholders(const QString& text, const QStringList& values) {
  static const QLatin1String kPlaceholder("%ls");
  QString out = text;
  qsizetype from = 0;
  for (const QString& value : values) {
    const qsizetype at = out.indexOf(kPlaceholder, from);
    if (at < 0) break;
    out.replace(at, kPlaceholder.size(), value);
    // Searching resumes after the inserted value, so a value's own "%ls" is never replaced. For
    // example, "%ls to %ls" with ["a%ls", "b"] gives "a%ls to b".
    from = at + value.size();
  }
  return out;
}

QString FormatPercentText(const QString& text, int number) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A "%" followed by any other character, or at the end of the text, is copied as it is, so
    // "50%" stays unchanged.
    if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
      const QChar next = text[i + 1];
      if (next == QLatin1Char('d')) {
        out += QString::number(number);
        ++i;
        continue;
      }
      if (next == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace quillet
