// Reader of Valve's KeyValues text (Steam's .vdf and .acf files): quoted keys and values, values
// that are blocks in braces, "//" comments. Escape sequences are kept as they stand. Any thread.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

struct KeyValue {
  QString key;
  QString value;             // empty for a block
  QList<KeyValue> children;  // the pairs of a block
  bool is_block = false;

  // The first child whose key equals `name` ignoring case, or null.
  const KeyValue* Child(const QString& name) const;
  // The text value of the first child named `name`; empty when missing or a block.
  QString ChildValue(const QString& name) const;
};

// Parses `text` into its top-level pairs. False (with a reason in `error`) when the text breaks
// the format: an opening brace where a key is expected, a closing brace at the top level or right
// after a key, a key without a value, a block left open, or an unterminated quoted string.
bool ParseKeyValues(const QString& text, QList<KeyValue>* pairs, QString* error = nullptr);

// The first pair named `name` ignoring case in `pairs`, or null.
const KeyValue* FindKeyValue(const QList<KeyValue>& pairs, const QString& name);

}  // namespace quillet
