#include "platform/host_link/host_objects.h"

#include "platform/windows_support.h"

#include <aclapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

QString LastErrorText(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), win::ErrorText(GetLastError()));
}

// The object's owner must be this process's user itself. Objects made by an elevated process are
// owned by the Administrators group instead, whoever made them: they are refused too (any
// administrator could have made them), so a host that runs elevated links to the tool only when it
// names the user as its objects' owner.
bool OwnedByThisUser(HANDLE object, QString* error) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD result = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                       nullptr, nullptr, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) {
    *error = QStringLiteral("GetSecurityInfo: %1").arg(win::ErrorText(result));
    return false;
  }
  const bool ours = win::IsCurrentUser(owner);
  if (!ours) {
    *error = owner ? QStringLiteral("the object belongs to another user")
                   : QStringLiteral("the object has no owner");
  }
  LocalFree(descriptor);
  return ours;
}

}  // namespace

QString SystemObjectName(const QString& name) { return name; }

qint64 ParentProcessId() {
  const win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return 0;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

bool ReadSharedText(const QString& name, QByteArray* text, QString* error) {
  // READ_CONTROL lets the owner be read.
  const win::Handle mapping(
      OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.toStdWString().c_str()));
  if (!mapping.valid()) {
    *error = LastErrorText("OpenFileMapping");
    return false;
  }
  if (!OwnedByThisUser(mapping.get(), error)) return false;
  const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    *error = LastErrorText("MapViewOfFile");
    return false;
  }
  // A mapping keeps its size; only its committed pages at the start are read (one that reserves
  // more than it commits would fault past them).
  MEMORY_BASIC_INFORMATION region{};
  qsizetype size = 0;
  if (VirtualQuery(view, &region, sizeof region) == sizeof region && region.State == MEM_COMMIT)
    size = static_cast<qsizetype>(std::min<SIZE_T>(region.RegionSize, kMaxSharedTextBytes));
  const char* bytes = static_cast<const char*>(view);
  // The host writes a NUL-terminated text; a missing NUL stops at the view's end.
  const void* nul = size > 0 ? std::memchr(bytes, '\0', static_cast<size_t>(size)) : nullptr;
  const qsizetype length = nul ? static_cast<const char*>(nul) - bytes : size;
  *text = QByteArray(bytes, length);
  UnmapViewOfFile(view);
  return true;
}

// The host's event and a wake event of our own, waited on together.
struct NamedEvent::Handles {
  win::Handle event;
  win::Handle wake;
};

NamedEvent::NamedEvent() : handles_(std::make_unique<Handles>()) {}

NamedEvent::~NamedEvent() { Close(); }

bool NamedEvent::Open(const QString& name, QString* error) {
  Close();
  // Waiting needs SYNCHRONIZE only; READ_CONTROL lets the owner be read.
  win::Handle event(OpenEventW(SYNCHRONIZE | READ_CONTROL, FALSE, name.toStdWString().c_str()));
  if (!event.valid()) {
    *error = LastErrorText("OpenEvent");
    return false;
  }
  if (!OwnedByThisUser(event.get(), error)) return false;
  // Auto-reset: one wake ends one wait.
  win::Handle wake(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!wake.valid()) {
    *error = LastErrorText("CreateEvent");
    return false;
  }
  handles_->event.Reset(event.Release());
  handles_->wake.Reset(wake.Release());
  return true;
}

bool NamedEvent::is_open() const { return handles_->event.valid(); }

NamedEvent::WaitResult NamedEvent::Wait(int timeout_ms) {
  if (!is_open()) return WaitResult::kFailed;
  const HANDLE both[] = {handles_->event.get(), handles_->wake.get()};
  switch (WaitForMultipleObjects(2, both, FALSE, static_cast<DWORD>(timeout_ms))) {
    case WAIT_OBJECT_0:
      return WaitResult::kSignalled;
    case WAIT_OBJECT_0 + 1:
      return WaitResult::kWoken;
    case WAIT_TIMEOUT:
      return WaitResult::kTimedOut;
    default:
      return WaitResult::kFailed;
  }
}

void NamedEvent::Wake() {
  if (handles_->wake.valid()) SetEvent(handles_->wake.get());
}

void NamedEvent::Close() {
  handles_->event.Reset();
  handles_->wake.Reset();
}

}  // namespace quillet
