// The check before an upload: what a world save folder holds and what looks wrong with it, told
// to the owner on the last warning and by "quillet-cli saves check". Problems are warnings that
// name the file; only a missing Level.sav, or a file or file count the archive cannot hold, stops
// the upload. Reads the folder on the calling
// thread (the UI thread in the window; the folders are small).
#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

struct SaveCheckReport {
  bool folder_readable = false;   // the folder exists and can be listed
  bool has_level = false;         // Level.sav
  bool has_level_meta = false;    // LevelMeta.sav
  bool has_players = false;       // Players/ is a folder
  bool has_world_option = false;  // WorldOption.sav overrides the server's world settings
  QStringList bad_headers;        // .sav files (relative paths) without the game's save header
  QStringList too_large;          // files (relative paths) over the archive's 4 GiB entry limit
  bool too_many_files = false;    // more files than the archive can hold
  qint64 total_bytes = 0;         // what the upload would pack
  qint64 backup_bytes = 0;        // of which the game's own "backup" sub-folder
  QStringList warnings;           // one English line per problem, each naming its file

  // Everything but a missing Level.sav, an unreadable folder or what the archive cannot hold
  // can be uploaded anyway.
  bool can_upload() const {
    return folder_readable && has_level && too_large.isEmpty() && !too_many_files;
  }
};

SaveCheckReport CheckSaveFolder(const QString& folder);

}  // namespace quillet
