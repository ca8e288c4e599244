// A message for the user as the core decides it: either a text id of the language table (with an
// optional number for its "%d") or a text the server sent, shown word for word. Any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillet {

struct UserMessage {
  QString text_id;            // set for a language-table text
  QString literal;            // set for a server text (may be empty)
  std::optional<int> number;  // fills "%d" ("%%" prints "%")
  QStringList arguments;      // fill the "%ls" placeholders, in order

  static UserMessage FromId(const char* id, std::optional<int> number = std::nullopt);
  static UserMessage FromServer(const QString& text);
  static UserMessage FromIdWith(const char* id, const QStringList& arguments);
  bool is_text_id() const { return !text_id.isEmpty(); }

  // The text to show: `lookup` gives the language text of an id (the id itself when missing).
  QString Resolve(const std::function<QString(const QString&)>& lookup) const;
};

// Fills "%d" with `number` and turns "%%" into "%" (the language texts' placeholders).
QString FormatPercentText(const QString& text, int number);

// Fills the "%ls" placeholders of a language text with `values`, in order; a value's own text is
// never taken for a placeholder.
QString FillStringPlaceholders(const QString& text, const QStringList& values);

}  // namespace quillet
