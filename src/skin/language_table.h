// Language tables: text ids mapped to the texts of one language, read from XML files whose root
// holds "Text" elements with "id" and "value" attributes. One process-wide table serves the window
// and the CLI; it is used on the UI thread (the CLI's main thread) only.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace quillet {

class LanguageTable {
 public:
  void SetName(const QString& name) { name_ = name; }
  const QString& name() const { return name_; }

  // `source` is XML text when it begins with "<", otherwise the name of a skin file. Entries are
  // added, a repeated id takes the later text, nothing is removed. A source that cannot be read or
  // parsed leaves the table unchanged and gives false.
  bool Load(const QString& source);
  bool LoadXml(const QByteArray& xml);
  void Clear() { texts_.clear(); }

  // The text of `id`; an id without an entry gives itself, no id gives an empty text.
  QString Lookup(const QString& id) const;
  bool Contains(const QString& id) const { return texts_.contains(id); }
  qsizetype size() const { return texts_.size(); }

 private:
  QString name_;
  QHash<QString, QString> texts_;
};

// The process's current language table.
LanguageTable& CurrentLanguage();
// Shorthand for CurrentLanguage().Lookup(id).
QString LanguageText(const QString& id);

}  // namespace quillet
