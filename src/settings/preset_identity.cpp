#include "settings/preset_identity.h"

#include "settings/world_option_list.h"

#include <optional>

namespace quillet {
namespace {

constexpr char kOptionSettingsStart[] = "OptionSettings=(";

bool IsIdentityKey(const QByteArray& key) {
  for (const char* identity : kServerIdentityKeys)
    if (key == identity) return true;
  return false;
}

// The value the form's row writes for a string held in the local file, or none when the file does
// not hold the key or the row would refuse the text.
std::optional<QByteArray> LocalIdentityValue(const WorldOptionList& local, const QString& key) {
  if (!local.Contains(key)) return std::nullopt;
  QString text = local.FindValue(key);
  text.remove(QLatin1Char('"'));
  if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
      text.endsWith(QLatin1Char('\\')))
    return std::nullopt;
  return '"' + text.toUtf8() + '"';
}

}  // namespace

PresetWithIdentity KeepServerIdentity(const QByteArray& preset_text, const WorldOptionList& local) {
  PresetWithIdentity result;
  result.text = preset_text;
  // The "OptionSettings" line: at the start of the text or of a line.
  qsizetype start = -1;
  for (qsizetype at = preset_text.indexOf(kOptionSettingsStart); at >= 0;
       at = preset_text.indexOf(kOptionSettingsStart, at + 1)) {
    if (at == 0 || preset_text[at - 1] == '\n') {
      start = at;
      break;
    }
  }
  if (start < 0) return result;

  QByteArray out = preset_text.left(start + qsizetype(sizeof(kOptionSettingsStart)) - 1);
  qsizetype piece = out.size();  // where the current key=value piece begins
  qsizetype equals = -1;         // its first "=" outside quotes and parentheses
  int depth = 1;
  bool quoted = false;
  qsizetype at = piece;
  for (; at < preset_text.size() && depth > 0; ++at) {
    const char c = preset_text[at];
    const bool ends_piece = !quoted && (c == ',' || (c == ')' && depth == 1));
    if (ends_piece) {
      const QByteArray key =
          equals < 0 ? QByteArray() : preset_text.mid(piece, equals - piece).trimmed();
      std::optional<QByteArray> local_value;
      if (IsIdentityKey(key)) {
        local_value = LocalIdentityValue(local, QString::fromUtf8(key));
        (local_value ? result.kept : result.reset).append(QString::fromUtf8(key));
      }
      if (local_value)
        out += preset_text.mid(piece, equals + 1 - piece) + *local_value;
      else
        out += preset_text.mid(piece, at - piece);
      out += c;
      piece = at + 1;
      equals = -1;
      if (c == ')') --depth;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == '=' && equals < 0 && depth == 1) equals = at;
    }
  }
  if (depth > 0) return PresetWithIdentity{preset_text, {}, {}};  // unclosed: leave it alone
  out += preset_text.mid(at);
  result.text = out;
  return result;
}

}  // namespace quillet
