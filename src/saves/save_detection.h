// Which local folders hold a dedicated-server world save: the validity rule applied to every
// folder before an upload, automatic detection (save_search.h), and the folder a manual choice
// opens at. Runs on the calling thread (the UI thread in the window).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/folder_listing.h"
#include "saves/steam_locator.h"

namespace quillet {

// Folder name of the dedicated server's Steam install.
inline constexpr char kPalServerFolderName[] = "PalServer";
// Save root under a server install; one sub-folder per world.
inline constexpr char kSaveRootSuffix[] = "Pal/Saved/SaveGames/0/";

// The save root of a server install folder.
QString SaveRootOf(const QString& install_folder);

// The rule that makes a folder a world save folder, given its own entries: one of them is a folder
// named "Players" (not a file, not a link: the packer does not enter linked folders).
bool HoldsPlayersFolder(const QList<FolderEntry>& entries);

// True when `folder` (a link to a folder followed) can be listed and its entries keep that rule.
bool IsValidSaveFolder(const QString& folder);

// Every valid world folder under every server install and in the user's own search folders, each
// once, in the order found (SearchLocalSaves with UserSaveSearchFolders).
QStringList DetectLocalSaves(const QString& home = DefaultHomeFolder());

// The folder the manual choice's dialog opens at: the folder chosen there last time while it
// still exists, else the first server install's save root that exists, else the first server
// install, else (no install found) the Steam folder; empty when there is none of these.
QString InitialSaveFolder(const QString& home = DefaultHomeFolder());

}  // namespace quillet
