// The process snapshot scan.
#include "platform/running_programs.h"

#include "platform/windows_support.h"

#include <tlhelp32.h>

namespace quillet {

// Takes one snapshot of all processes and compares each executable's file name, without its
// folder, with every name, ignoring case. A snapshot that fails gives an empty list.
QStringList FindRunningPrograms(const QStringList& names, const QString& /*proc_root*/) {
  QStringList found;
  const win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return found;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize holds the structure's size.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    const QString executable = win::FromWide(entry.szExeFile);
    for (const QString& name : names)
      if (!found.contains(name) && executable.compare(name, Qt::CaseInsensitive) == 0)
        found << name;
  }
  // Names are collected in snapshot order; this pass returns them in the order of `names`, each
  // once.
  QStringList ordered;
  for (const QString& name : names)
    if (found.contains(name)) ordered << name;
  return ordered;
}

QStringList GameClientPrograms() {
  return {QStringLiteral("Palworld-Win64-Shipping.exe"), QStringLiteral("Palworld.exe")};
}

QStringList LocalServerPrograms() {
  return {QStringLiteral("PalServer-Win64-Shipping-Cmd.exe"),
          QStringLiteral("PalServer-Win64-Shipping.exe"), QStringLiteral("PalServer.exe")};
}

}  // namespace quillet
