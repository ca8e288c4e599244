// Windows: the executable's path from GetModuleFileNameW, the state folder in the user's local
// application data (a known folder only the user can enter), and private folders created with a
// protected access list that grants the user alone.
#include "platform/paths.h"

#include "platform/windows_support.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

namespace quillet {
namespace {

// %LOCALAPPDATA%, with "/" separators; empty when the system does not give it.
QString LocalAppData() {
  static const QString folder = [] {
    wchar_t* path = nullptr;
    QString result;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK)
      result = QDir::fromNativeSeparators(win::FromWide(path));
    CoTaskMemFree(path);
    return result;
  }();
  return folder;
}

// "D:P(A;OICI;FA;;;<the user's SID>)": full access for the user alone, inherited by everything
// made inside, nothing inherited from above.
QString UserOnlyDescriptor() {
  const std::vector<unsigned char> user = win::ProcessUser(GetCurrentProcess());
  if (user.empty()) return QString();
  wchar_t* sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &sid))
    return QString();
  const QString text = QStringLiteral("D:P(A;OICI;FA;;;%1)").arg(win::FromWide(sid));
  LocalFree(sid);
  return text;
}

// Creates one folder with the user-only access list; true when it was made or is there.
bool MakeFolder(const QString& path, DWORD* error) {
  const std::wstring sddl = UserOnlyDescriptor().toStdWString();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (!sddl.empty() && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                           sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    attributes.lpSecurityDescriptor = descriptor;
  const bool made = CreateDirectoryW(win::WidePath(path).c_str(), &attributes);
  *error = made ? ERROR_SUCCESS : GetLastError();
  if (descriptor) LocalFree(descriptor);
  return made || *error == ERROR_ALREADY_EXISTS;
}

// Gives `path` the user-only access list, replacing whatever it had or inherited.
bool NarrowToUser(const QString& path, DWORD* error) {
  const std::wstring sddl = UserOnlyDescriptor().toStdWString();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sddl.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                          sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    *error = GetLastError();
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::wstring name = win::WidePath(path);
  *error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
  return *error == ERROR_SUCCESS;
}

}  // namespace

QString ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return QString();
    if (length < buffer.size())
      return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), length));
    if (buffer.size() >= 32768) return QString();
    buffer.resize(buffer.size() * 2);
  }
}

QString StateDirectory() {
  const QString base = LocalAppData();
  return QDir(base.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Local") : base)
      .filePath(QStringLiteral("quillet"));
}

// Beside %LOCALAPPDATA% (its parent folder's "LocalLow"), as Windows keeps it.
QString LocalLowDirectory() {
  static const QString directory = [] {
    const QString local = LocalAppData();
    const QString base =
        local.isEmpty() ? QDir::homePath() + QStringLiteral("/AppData/Local") : local;
    const QString path = QFileInfo(base).absolutePath() + QStringLiteral("/LocalLow");
    QDir().mkpath(path);
    return path;
  }();
  return directory;
}

QString RuntimeDirectory() {
  const QString folder = QDir(StateDirectory()).filePath(QStringLiteral("run"));
  QString error;
  if (EnsurePrivateFolder(folder, &error)) return folder;
  qWarning().noquote() << "No private folder for the instance lock:" << error;
  return QString();
}

bool EnsurePrivateFolder(const QString& path, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
  };
  if (path.isEmpty()) return fail(QStringLiteral("no folder"));
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // The missing folders from the deepest existing one down, each made user-only.
  QStringList missing;
  for (QString folder = absolute; !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();) {
    missing.prepend(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder) break;
    folder = parent;
  }
  for (const QString& folder : missing) {
    DWORD code = ERROR_SUCCESS;
    if (!MakeFolder(folder, &code)) return fail(win::ErrorText(code));
  }
  const win::Handle entry(win::OpenEntry(absolute, /*follow_link=*/false));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!entry.valid() || !GetFileInformationByHandle(entry.get(), &info))
    return fail(win::ErrorText(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return fail(QStringLiteral("is a link or junction"));
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return fail(QStringLiteral("is not a folder"));
  // A folder that was there already (made by Qt, or inheriting its parent's list) is narrowed.
  DWORD code = ERROR_SUCCESS;
  if (!NarrowToUser(absolute, &code))
    return fail(QStringLiteral("its access cannot be narrowed to this user: ") +
                win::ErrorText(code));
  return true;
}

QString PrivateWorkFolderPath() { return QDir(StateDirectory()).filePath(QStringLiteral("work")); }

QString GameSaveGamesFolder() {
  const QString base = LocalAppData();
  return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Pal/Saved/SaveGames"));
}

}  // namespace quillet
