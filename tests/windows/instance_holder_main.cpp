// A helper program for the window's single-instance test: copied as quillet.exe, it plays a first
// instance that hung before showing its window. It makes the instance's named mutex, prints "held"
// and then waits a minute without ever showing a window.
#include <windows.h>

#include <cstdio>

int main() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\quillet_class");
  std::puts(mutex ? "held" : "failed");
  std::fflush(stdout);
  Sleep(60000);
  return mutex ? 0 : 1;
}
