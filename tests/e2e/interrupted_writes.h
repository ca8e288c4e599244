// What the interrupted-writer helper writes in each generation, shared by the helper and the kill
// test that checks what a kill left behind: the local settings file's option list of generation
// `g` (a marker, a check value and a long description that all name `g`, so that a file mixed
// from two saves cannot pass for either), and the protocol lines the helper prints around each
// save. Pure functions; any thread.
#pragma once

#include "settings/world_option_list.h"

#include <QString>

namespace quillet::test {

// The helper prints "begin G" before save G starts and "end G" once it returned.
inline constexpr char kBeginLine[] = "begin ";
inline constexpr char kEndLine[] = "end ";

// About 256 KiB of description, so that one save takes long enough to be cut in the middle.
inline constexpr int kDescriptionUnits = 16 * 1024;

inline WorldOptionList GenerationOptions(qint64 generation) {
  const QString unit = QStringLiteral("g%1-").arg(generation, 14, 10, QLatin1Char('0'));
  WorldOptionList list;
  list.Append({QStringLiteral("ServerName"), QStringLiteral("\"Generation %1\"").arg(generation)});
  list.Append({QStringLiteral("ServerDescription"),
               QLatin1Char('"') + unit.repeated(kDescriptionUnits) + QLatin1Char('"')});
  list.Append({QStringLiteral("AdminPassword"), QStringLiteral("\"Adm-%1\"").arg(generation)});
  list.Append({QStringLiteral("ServerPassword"), QStringLiteral("\"Srv-%1\"").arg(generation)});
  list.Append({QStringLiteral("ExpRate"), QString::number(generation % 9000 + 1)});
  return list;
}

// The content of the save folder's "generation.txt" before pack G.
inline QByteArray GenerationFileBytes(qint64 generation) {
  return "generation " + QByteArray::number(generation) + "\n";
}

}  // namespace quillet::test
