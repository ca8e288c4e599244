// An INI file editor with the semantics of the classic profile-string functions: section and key
// names match ignoring letter case, the first match wins, values are read whole whatever their
// length, and a write changes one line only, so every other section, key, comment and odd line is
// kept byte for byte. Files are UTF-8 (a byte-order mark is kept) and are replaced atomically,
// owner-only (0600, missing folders 0700): the settings file holds the server's passwords.
// Any thread; one IniFile object is not shared between threads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quillet {

class IniFile {
 public:
  // Reads `path`. A missing file gives an empty document and true; a file that exists but
  // cannot be read gives false.
  bool Load(const QString& path);
  void LoadText(const QByteArray& text);

  // The value of the first `key` in the first section named `section` (trimmed of surrounding
  // blanks); false when there is no such key.
  bool Value(const QString& section, const QString& key, QString* value) const;
  // Replaces the first such key's line, adds the key at the end of its section, or adds the
  // section at the end of the file. Values holding a line break cannot be stored: false.
  bool SetValue(const QString& section, const QString& key, const QString& value);

  QByteArray ToText() const;
  // Writes the whole document through a temporary file that replaces `path` only when complete;
  // the file is 0600 afterwards and missing folders are created 0700.
  bool Save(const QString& path) const;

 private:
  // Line index of the section header, or -1; `end` receives the index after the section.
  qsizetype FindSection(const QString& section, qsizetype* end) const;
  qsizetype FindKey(qsizetype begin, qsizetype end, const QString& key) const;

  QList<QByteArray> lines_;  // without line ends
  QByteArray line_end_ = "\r\n";
  bool has_bom_ = false;
  bool ends_with_line_end_ = true;
};

// Profile-string style helpers over one file.
QString ReadProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& fallback = QString());
// Creates the file and the section when missing. False when the existing file cannot be read,
// the value cannot be stored, or the write fails; the file is then unchanged.
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

}  // namespace quillet
