#include "platform/single_instance_system.h"

#include "platform/windows_support.h"

#include <QDebug>
#include <QFileInfo>

#include <tlhelp32.h>

namespace quillet {
namespace {

// The message a second start sends the running window (WM_USER + 0x70), and the title the window
// is found by.
constexpr UINT kWakeMessage = WM_USER + 0x70;
constexpr wchar_t kWindowTitle[] = L"MainWindow";
// How long a second start waits for a window that took its wake message to answer; a window
// that is hung longer is left running.
constexpr UINT kWakeAnswerWaitMs = 3000;

QString OwnExecutableName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const QString name =
      QFileInfo(QString::fromWCharArray(path, static_cast<qsizetype>(length))).fileName();
  return name.isEmpty() ? QStringLiteral("quillet.exe") : name;
}

// Ends every other process of this user whose executable is called `executable_name`, waiting at
// most `wait_ms` for each. Processes of other users are never touched, even where the rights
// would allow it (an administrator's). True when at least one could be ended.
bool EndProcessesNamed(const QString& executable_name, int wait_ms) {
  const win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return false;
  const DWORD own_id = GetCurrentProcessId();
  bool ended = false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == own_id ||
        QString::fromWCharArray(entry.szExeFile).compare(executable_name, Qt::CaseInsensitive) != 0)
      continue;
    const win::Handle process(
        OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                    entry.th32ProcessID));
    if (!process.valid()) {
      qWarning().noquote() << "OpenProcess failed for" << QString::fromWCharArray(entry.szExeFile)
                           << ", error:" << GetLastError();
      continue;
    }
    const std::vector<unsigned char> user = win::ProcessUser(process.get());
    if (user.empty() ||
        !win::IsCurrentUser(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid))
      continue;
    if (TerminateProcess(process.get(), 0)) {
      WaitForSingleObject(process.get(), static_cast<DWORD>(wait_ms));
      qWarning() << "Ended an earlier instance that showed no window, pid" << entry.th32ProcessID;
      ended = true;
    }
  }
  return ended;
}

// The window a second start looks for, made once the real window is shown: hidden, top-level,
// of the instance's class and titled kWindowTitle. Its procedure runs on the UI thread, where the
// event loop dispatches the messages sent to it.
class WakeWindow {
 public:
  WakeWindow(const std::wstring& class_name, std::function<void()> on_wake)
      : class_name_(class_name), on_wake_(std::move(on_wake)) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &WakeWindow::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name_.c_str();
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    handle_ = CreateWindowExW(0, class_name_.c_str(), kWindowTitle, WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, window_class.hInstance, this);
  }
  ~WakeWindow() {
    if (handle_) DestroyWindow(handle_);
    UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
  }
  WakeWindow(const WakeWindow&) = delete;
  WakeWindow& operator=(const WakeWindow&) = delete;

  bool valid() const { return handle_ != nullptr; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kWakeMessage) {
      auto* self = reinterpret_cast<WakeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      if (self && self->on_wake_) self->on_wake_();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  std::wstring class_name_;
  std::function<void()> on_wake_;
  HWND handle_ = nullptr;
};

}  // namespace

class WindowsInstance final : public SingleInstance::System {
 public:
  explicit WindowsInstance(const QString& name)
      : class_name_(name.toStdWString()), mutex_name_(L"Global\\" + class_name_) {}
  // The mutex is held for the whole life of the process; its handle goes at the very end.
  ~WindowsInstance() override { wake_window_.reset(); }

  bool TakeFirst() override {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name_.c_str());
    const DWORD made = GetLastError();
    mutex_.Reset(mutex);
    // Failing to make it (another user's instance holds the name) counts as "one runs" too.
    return mutex_.valid() && made != ERROR_ALREADY_EXISTS;
  }

  WakeResult WakeRunningInstance() override {
    const HWND window = FindWindowW(class_name_.c_str(), kWindowTitle);
    if (!window || !IsWindow(window)) return WakeResult::kNoWindow;
    DWORD_PTR answer = 0;
    const LRESULT sent = SendMessageTimeoutW(
        window, kWakeMessage, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kWakeAnswerWaitMs, &answer);
    return sent != 0 ? WakeResult::kWoke : WakeResult::kNoAnswer;
  }

  void TakeOverFromStale(int kill_wait_ms) override {
    EndProcessesNamed(OwnExecutableName(), kill_wait_ms);
    if (!mutex_.valid()) mutex_.Reset(CreateMutexW(nullptr, FALSE, mutex_name_.c_str()));
  }

  bool Listen(std::function<void()> on_wake) override {
    wake_window_ = std::make_unique<WakeWindow>(class_name_, std::move(on_wake));
    if (!wake_window_->valid()) {
      qWarning().noquote() << "Single-instance window not available:"
                           << win::ErrorText(GetLastError());
      wake_window_.reset();
      return false;
    }
    return true;
  }

 private:
  std::wstring class_name_;
  std::wstring mutex_name_;
  win::Handle mutex_;
  std::unique_ptr<WakeWindow> wake_window_;
};

std::unique_ptr<SingleInstance::System> SingleInstance::System::Make(const QString& name,
                                                                     const QString& /*directory*/) {
  return std::make_unique<WindowsInstance>(name);
}

}  // namespace quillet
