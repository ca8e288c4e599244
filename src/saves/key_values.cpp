// KeyValues tokenizer and recursive parser.
#include "saves/key_values.h"

namespace quillet {
namespace {

enum class TokenKind { kString, kOpen, kClose, kEnd, kError };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  QString text;
};

class Tokenizer {
 public:
  explicit Tokenizer(const QString& text) : text_(text) {}

  // Returns kEnd once only gaps and comments remain, and returns it again on every later call.
  Token Next() {
    SkipGap();
    if (pos_ >= text_.size()) return {TokenKind::kEnd, {}};
    const QChar c = text_.at(pos_);
    if (c == u'{') return ++pos_, Token{TokenKind::kOpen, {}};
    if (c == u'}') return ++pos_, Token{TokenKind::kClose, {}};
    if (c == u'"') return Quoted();
    return Bare();
  }

 private:
  // Every control character, the space, and every character outside printable ASCII counts as a
  // gap. So a non-ASCII character ends a bare word, but inside quotes it is kept, because Quoted
  // never calls IsGap.
  static bool IsGap(QChar c) { return c.unicode() <= 32 || c.unicode() > 126; }

  // A "//" comment runs up to the line break, which the next loop pass then consumes as a gap.
  void SkipGap() {
    while (pos_ < text_.size()) {
      const QChar c = text_.at(pos_);
      if (IsGap(c)) {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_.at(pos_ + 1) == u'/') {
        while (pos_ < text_.size() && text_.at(pos_) != u'\n' && text_.at(pos_) != u'\r') ++pos_;
      } else {
        break;
      }
    }
  }

  // A quoted string; a backslash keeps the next character (a quote included) inside the string.
  Token Quoted() {
    const qsizetype start = ++pos_;
    while (pos_ < text_.size()) {
      const QChar c = text_.at(pos_);
      // The backslash and the character after it both stay in the token text unchanged. A
      // backslash right before the end of the text is stepped over as an ordinary character, and
      // the string is then reported unterminated.
      if (c == u'\\' && pos_ + 1 < text_.size()) {
        pos_ += 2;
        continue;
      }
      if (c == u'"') {
        Token token{TokenKind::kString, text_.mid(start, pos_ - start)};
        ++pos_;
        return token;
      }
      ++pos_;
    }
    // The message travels in the token's text, and ParseBlock copies it into `error`.
    return {TokenKind::kError, QStringLiteral("unterminated quoted string")};
  }

  // An unquoted word runs up to the next gap, quote or brace.
  Token Bare() {
    const qsizetype start = pos_;
    while (pos_ < text_.size()) {
      const QChar c = text_.at(pos_);
      if (IsGap(c) || c == u'"' || c == u'{' || c == u'}') break;
      ++pos_;
    }
    return {TokenKind::kString, text_.mid(start, pos_ - start)};
  }

  // Holds a reference, so the tokenizer must not outlive the string. ParseKeyValues keeps the
  // caller's text alive for the whole parse.
  const QString& text_;
  qsizetype pos_ = 0;
};

// Bounds the recursion: the top level is depth 0, a block opened at depth 63 is still parsed at
// depth 64, and one more level is refused.
constexpr int kMaxDepth = 64;

// Reads pairs until the closing brace of the block (or the end of the text at the top level).
bool ParseBlock(Tokenizer& tokens, int depth, QList<KeyValue>* pairs, QString* error) {
  const bool top_level = depth == 0;
  for (;;) {
    Token key = tokens.Next();
    switch (key.kind) {
      case TokenKind::kError:
        *error = key.text;
        return false;
      case TokenKind::kEnd:
        if (top_level) return true;
        *error = QStringLiteral("end of text inside a block");
        return false;
      case TokenKind::kOpen:
        *error = QStringLiteral("opening brace where a key is expected");
        return false;
      case TokenKind::kClose:
        if (!top_level) return true;
        *error = QStringLiteral("closing brace at the top level");
        return false;
      case TokenKind::kString:
        break;
    }
    KeyValue pair;
    pair.key = std::move(key.text);
    Token value = tokens.Next();
    switch (value.kind) {
      case TokenKind::kError:
        *error = value.text;
        return false;
      case TokenKind::kEnd:
        *error = QStringLiteral("key without a value");
        return false;
      case TokenKind::kClose:
        *error = QStringLiteral("closing brace right after a key");
        return false;
      case TokenKind::kString:
        pair.value = std::move(value.text);
        break;
      case TokenKind::kOpen:
        // Checked before recursing, so a deeply nested text fails instead of exhausting the stack.
        if (depth + 1 > kMaxDepth) {
          *error = QStringLiteral("blocks nested too deeply");
          return false;
        }
        pair.is_block = true;
        if (!ParseBlock(tokens, depth + 1, &pair.children, error)) return false;
        break;
    }
    // Pairs are kept in text order with duplicate keys included. FindKeyValue and Child therefore
    // return the first occurrence.
    pairs->append(std::move(pair));
  }
}

}  // namespace

// A linear scan that compares keys case-insensitively, so "Name" matches "name".
const KeyValue* FindKeyValue(const QList<KeyValue>& pairs, const QString& name) {
  for (const KeyValue& pair : pairs) {
    if (pair.key.compare(name, Qt::CaseInsensitive) == 0) return &pair;
  }
  return nullptr;
}

const KeyValue* KeyValue::Child(const QString& name) const { return FindKeyValue(children, name); }

// A missing child, a block child and an empty value all give the same empty string.
QString KeyValue::ChildValue(const QString& name) const {
  const KeyValue* child = Child(name);
  return child && !child->is_block ? child->value : QString();
}

// `pairs` is only replaced on success and stays untouched on failure. `error` may be null.
bool ParseKeyValues(const QString& text, QList<KeyValue>* pairs, QString* error) {
  Tokenizer tokens(text);
  QString reason;
  QList<KeyValue> result;
  if (!ParseBlock(tokens, 0, &result, &reason)) {
    if (error) *error = reason;
    return false;
  }
  *pairs = std::move(result);
  return true;
}

}  // namespace quillet
