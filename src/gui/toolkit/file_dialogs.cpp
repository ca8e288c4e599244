/*
 * Each chooser builds a parentless QFileDialog, sets its accept mode and file mode, and hands it
 * to Run. Run makes it application-modal, transient for the main window and centred on it. Run
 * returns the first selected path, or empty.
 */
#include "gui/toolkit/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QWidget>
#include <QWindow>

namespace quillet {
namespace {

QString Run(QWidget* window, QFileDialog& dialog) {
  dialog.setObjectName(QStringLiteral("file_dialog"));
  dialog.setWindowModality(Qt::ApplicationModal);
  if (window) {
    // Above the main window and centred on it, without being its child.
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle(); handle && window->windowHandle())
      handle->setTransientParent(window->windowHandle());
    // At least 640×440; a hint of 500×600 becomes 640×600.
    const QSize size = dialog.sizeHint().expandedTo(QSize(640, 440));
    dialog.resize(size);
    dialog.move(window->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
  // Empty on cancel or when nothing was selected.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

}  // namespace

void PreferDesktopFileChooser() {
  // A platform theme the user set is kept.
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")) return;
  if (qEnvironmentVariable("XDG_CURRENT_DESKTOP")
          .contains(QLatin1String("KDE"), Qt::CaseInsensitive))
    return;
  // Without a session bus the portal cannot be reached, so Qt's own chooser stays.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
  const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platformthemes/libqxdgdesktopportal.so");
  // The variable is set only where the plugin file exists, so Qt never looks for a missing theme.
  if (QFileInfo::exists(plugin)) qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
}

QString ChooseFileToOpen(QWidget* window, const QString& title, const QString& folder,
                         const QString& filter) {
  QFileDialog dialog(nullptr, title, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return Run(window, dialog);
}

QString ChooseFileToSave(QWidget* window, const QString& title, const QString& path,
                         const QString& filter) {
  QFileDialog dialog(nullptr, title, path, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  return Run(window, dialog);
}

QString ChooseFolder(QWidget* window, const QString& title, const QString& folder) {
  QFileDialog dialog(nullptr, title, folder);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::Directory);
  // With AllDirs and no file entries, only folders can be picked.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Drives);
  return Run(window, dialog);
}

}  // namespace quillet
