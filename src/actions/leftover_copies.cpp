/*
 * Sweeps the state folder for interrupted copies of three files, and the private work folder for
 * copies of the upload archive, handing both sweeps one moment that is read once.
 */
#include "actions/leftover_copies.h"

#include "platform/leftover_writes.h"
#include "platform/paths.h"
#include "saves/save_archive.h"
#include "settings/local_settings.h"

#include <QDateTime>

namespace quillet {

void RemoveLeftoverCopies() {
  const QDateTime now = QDateTime::currentDateTime();
  RemoveInterruptedWrites(StateDirectory(),
                          {LocalSettingsFileName(), QStringLiteral("last-restart"),
                           QStringLiteral("chosen_save_folder")},
                          now);
  // Only looked into, never made here.
  RemoveInterruptedWrites(PrivateWorkFolderPath(), {QString::fromLatin1(kSaveArchiveName)}, now);
}

}  // namespace quillet
