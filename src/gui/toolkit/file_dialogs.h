// The file and folder choosers of the window (settings import and export, the save folder). A
// chooser is a window of its own, modal and kept above the main window, but not a child of it: the
// main window's dark style sheet stays on the main window's own widgets, so the chooser reads in
// the desktop's colours. Where the desktop offers its own dialog (through the platform theme, for
// example the XDG desktop portal), that one is used. The folder chooser lists hidden folders,
// since Steam keeps its files under ~/.steam and ~/.local. UI thread.
#pragma once

#include <QString>

class QWidget;

namespace quillet {

// Before the application starts: where no platform theme is chosen and the Qt plugin for the XDG
// desktop portal is installed, the portal's file chooser is used (a desktop without the portal
// gets Qt's own chooser all the same). KDE's own theme is left to choose for itself.
void PreferDesktopFileChooser();

// The path chosen, or empty when the owner cancelled.
QString ChooseFileToOpen(QWidget* window, const QString& title, const QString& folder,
                         const QString& filter);
QString ChooseFileToSave(QWidget* window, const QString& title, const QString& path,
                         const QString& filter);
QString ChooseFolder(QWidget* window, const QString& title, const QString& folder);

}  // namespace quillet
