#include "published_objects.h"

#include "platform/windows_support.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hostsim {

namespace {

using quillet::win::Handle;

// The smallest record mapping; a longer text gets a mapping of its own size.
constexpr qsizetype kMappingBytes = 64 * 1024;

// Owned by this process's user, who alone may use them: what Windows gives a host that runs
// without elevation. (Wine leaves an object made without a descriptor with no owner at all.)
class UserOnlySecurity {
 public:
  UserOnlySecurity() {
    const std::vector<unsigned char> user = quillet::win::ProcessUser(GetCurrentProcess());
    wchar_t* sid = nullptr;
    if (user.empty() ||
        !ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &sid))
      return;
    const std::wstring sddl = L"O:" + std::wstring(sid) + L"D:P(A;;GA;;;" + sid + L")";
    LocalFree(sid);
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
    attributes_.lpSecurityDescriptor = descriptor_;
  }
  ~UserOnlySecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;

  bool valid() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

}  // namespace

struct PublishedObjects::State {
  UserOnlySecurity security;
  Handle mapping;
  qsizetype mapping_size = 0;
  Handle event;
};

bool Fail(const char* what) {
  std::fprintf(stderr, "host-simulator: %s: %s\n", what,
               quillet::win::ErrorText(GetLastError()).toLocal8Bit().constData());
  return false;
}

PublishedObjects::PublishedObjects(const QString& mapping_name, const QString& event_name)
    : mapping_name_(mapping_name), event_name_(event_name), state_(std::make_unique<State>()) {}

PublishedObjects::~PublishedObjects() = default;

bool PublishedObjects::WriteText(const QByteArray& text) {
  if (!state_->security.valid()) return Fail("making the objects' security descriptor");
  const qsizetype needed = text.size() + 1;
  if (!state_->mapping.valid() || state_->mapping_size < needed) {
    // A mapping keeps the size it was made with: a longer text needs a new one, which this
    // process gets only when no other process holds the old one open.
    state_->mapping.Reset();
    const qsizetype size = std::max(kMappingBytes, needed);
    state_->mapping.Reset(
        CreateFileMappingW(INVALID_HANDLE_VALUE, state_->security.attributes(), PAGE_READWRITE,
                           static_cast<DWORD>(static_cast<quint64>(size) >> 32),
                           static_cast<DWORD>(size), mapping_name_.toStdWString().c_str()));
    if (!state_->mapping.valid()) return Fail("CreateFileMapping");
    state_->mapping_size = size;
  }
  void* view = MapViewOfFile(state_->mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
  if (!view) return Fail("MapViewOfFile");
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(view, &region, sizeof region) != sizeof region ||
      static_cast<qsizetype>(region.RegionSize) < needed) {
    UnmapViewOfFile(view);
    std::fprintf(stderr,
                 "host-simulator: the record does not fit the mapping another process holds\n");
    return false;
  }
  char* bytes = static_cast<char*>(view);
  std::memcpy(bytes, text.constData(), static_cast<size_t>(text.size()));
  bytes[text.size()] = '\0';
  UnmapViewOfFile(view);
  return true;
}

bool PublishedObjects::MakeEvent(bool signal) {
  if (!state_->security.valid()) return Fail("making the objects' security descriptor");
  if (!state_->event.valid()) {
    // Auto-reset, as the host's: one signal wakes one wait, and waits until one comes.
    state_->event.Reset(CreateEventW(state_->security.attributes(), FALSE, FALSE,
                                     event_name_.toStdWString().c_str()));
    if (!state_->event.valid()) return Fail("CreateEvent");
  }
  if (signal && !SetEvent(state_->event.get())) return Fail("SetEvent");
  return true;
}

void PublishedObjects::Remove() {
  state_->mapping.Reset();
  state_->mapping_size = 0;
  state_->event.Reset();
}

}  // namespace hostsim
