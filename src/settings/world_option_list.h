// The world option list: the ordered key=value pairs of the game's "OptionSettings" value, read
// from and written to an INI file and turned into the settings text the service receives. Values
// are kept exactly as written. The window's list lives on the UI thread; any thread may use its
// own list.
#pragma once

#include <QList>
#include <QString>

namespace quillet {

inline constexpr char kWorldSettingsSection[] = "/Script/Pal.PalGameWorldSettings";
inline constexpr char kOptionSettingsKey[] = "OptionSettings";

struct WorldOption {
  QString key;
  QString value;
  friend bool operator==(const WorldOption&, const WorldOption&) = default;
};

// A piece of an option list text that gave no pair: where it starts in the text, the piece, and
// why it was left out.
struct UnreadOptionPiece {
  qsizetype offset = 0;
  QString text;
  QString reason;
};

class WorldOptionList {
 public:
  // Appends the pairs of an option list text "(k=v,...)". False, with nothing appended, when the
  // text has fewer than 3 characters; true otherwise, also when no pair was found. Commas and
  // "=" inside double quotes or inside parentheses belong to the value (the game's own files hold
  // values such as CrossplayPlatforms=(Steam,Xbox,PS5,Mac)); a piece without exactly one "="
  // outside them is dropped (and listed in `unread` when given).
  bool ParseOptionList(const QString& text, QList<UnreadOptionPiece>* unread = nullptr);
  // ParseOptionList of the "OptionSettings" value in the file at `path` (false when missing).
  bool LoadFromFile(const QString& path);
  // The value of the first pair with `key` (exact match), or an empty text.
  QString FindValue(const QString& key) const;
  // Whether a pair with `key` is there (its value may be empty).
  bool Contains(const QString& key) const;
  // Replaces the first pair with the key in place, or appends the pair.
  void SetValue(const WorldOption& option);
  // Appends the pair, also when its key is already there.
  void Append(const WorldOption& option) { options_.append(option); }
  // Writes the option list text as "OptionSettings" of the settings section, keeping the rest of
  // the file. The file is replaced atomically and is owner-only (0600); false when it could not
  // be written.
  bool SaveToFile(const QString& path) const;

  // "(k=v,...)"; "()" when empty.
  QString ToOptionListText() const;
  // The section line, CR LF, and "OptionSettings=" with the option list text; no line end after.
  QString ToSettingsText() const;

  const QList<WorldOption>& options() const { return options_; }
  bool isEmpty() const { return options_.isEmpty(); }
  void Clear() { options_.clear(); }

 private:
  QList<WorldOption> options_;
};

}  // namespace quillet
