// The programs' libcurl, loaded on the first HTTP call instead of at exec. libcurl and the
// libraries it brings (TLS, Kerberos, LDAP, SSH, RTMP, IDN: about 27) would otherwise be mapped and
// relocated before main on every start, although the window's first request comes only after the
// owner has typed the serial and many of quillet-cli's commands (packing, checking and finding
// saves, the settings files) make none. The functions the HTTP library calls are defined here:
// the first call opens the system's libcurl (the one the programs were built against) and every
// call is passed on unchanged. Linked into both programs (the tests use libcurl directly); they
// are linked with --as-needed, so that libcurl is then no longer needed at exec.
// Any thread: the library is opened once behind a thread-safe static.
//
// curl_global_init only notes its flags: the HTTP library calls it when the user agent is set,
// while the window is being built, and the real one runs when libcurl is opened, before any other
// libcurl function and once (the opening is serialised by the static's guard).
//
// When libcurl cannot be opened, the functions answer as libcurl does when it cannot work:
// curl_easy_init and curl_slist_append give null, the others CURLE_FAILED_INIT; the HTTP library
// turns that into a failed request, and the reason is logged once.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <QDebug>

#include <atomic>
#include <cstdarg>

namespace {

// The flags of the program's curl_global_init call; libcurl's default until it is made.
std::atomic<long> g_global_flags{CURL_GLOBAL_DEFAULT};

// The soname the program was linked against at build time (libcurl's ABI major version 4).
constexpr char kLibcurl[] = "libcurl.so.4";

struct Libcurl {
  void* handle = nullptr;
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  curl_mime* (*mime_init)(CURL*) = nullptr;
  void (*mime_free)(curl_mime*) = nullptr;
  curl_mimepart* (*mime_addpart)(curl_mime*) = nullptr;
  CURLcode (*mime_name)(curl_mimepart*, const char*) = nullptr;
  CURLcode (*mime_filedata)(curl_mimepart*, const char*) = nullptr;

  bool ok() const { return handle != nullptr; }
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(::dlsym(handle, name));
  return *function != nullptr;
}

Libcurl Open() {
  Libcurl curl;
  void* handle = ::dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    qWarning().noquote() << "libcurl could not be loaded:" << ::dlerror();
    return curl;
  }
  const bool all = Resolve(handle, "curl_global_init", &curl.global_init) &&
                   Resolve(handle, "curl_easy_init", &curl.easy_init) &&
                   Resolve(handle, "curl_easy_setopt", &curl.easy_setopt) &&
                   Resolve(handle, "curl_easy_perform", &curl.easy_perform) &&
                   Resolve(handle, "curl_easy_getinfo", &curl.easy_getinfo) &&
                   Resolve(handle, "curl_easy_cleanup", &curl.easy_cleanup) &&
                   Resolve(handle, "curl_easy_strerror", &curl.easy_strerror) &&
                   Resolve(handle, "curl_slist_append", &curl.slist_append) &&
                   Resolve(handle, "curl_slist_free_all", &curl.slist_free_all) &&
                   Resolve(handle, "curl_mime_init", &curl.mime_init) &&
                   Resolve(handle, "curl_mime_free", &curl.mime_free) &&
                   Resolve(handle, "curl_mime_addpart", &curl.mime_addpart) &&
                   Resolve(handle, "curl_mime_name", &curl.mime_name) &&
                   Resolve(handle, "curl_mime_filedata", &curl.mime_filedata);
  if (!all) {
    qWarning().noquote() << "libcurl lacks a function the program calls:" << ::dlerror();
    ::dlclose(handle);
    return Libcurl{};
  }
  if (const CURLcode result = curl.global_init(g_global_flags.load()); result != CURLE_OK) {
    qWarning().noquote() << "libcurl could not be initialised:" << curl.easy_strerror(result);
    ::dlclose(handle);
    return Libcurl{};
  }
  curl.handle = handle;  // kept open for the life of the process
  return curl;
}

const Libcurl& Curl() {
  static const Libcurl curl = Open();
  return curl;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  g_global_flags.store(flags);
  return CURLE_OK;
}

CURL* curl_easy_init() { return Curl().ok() ? Curl().easy_init() : nullptr; }

// The third argument's type follows from the option's number range, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!Curl().ok()) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = Curl().easy_setopt(handle, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    result = Curl().easy_setopt(handle, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    result = Curl().easy_setopt(handle, option, va_arg(arguments, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = Curl().easy_setopt(handle, option, va_arg(arguments, curl_off_t));
  } else {
    result = Curl().easy_setopt(handle, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

CURLcode curl_easy_perform(CURL* handle) {
  return Curl().ok() ? Curl().easy_perform(handle) : CURLE_FAILED_INIT;
}

// Every piece of information is returned through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!Curl().ok()) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  void* out = va_arg(arguments, void*);
  va_end(arguments);
  return Curl().easy_getinfo(handle, info, out);
}

void curl_easy_cleanup(CURL* handle) {
  if (Curl().ok()) Curl().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  return Curl().ok() ? Curl().easy_strerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Curl().ok() ? Curl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (Curl().ok()) Curl().slist_free_all(list);
}

curl_mime* curl_mime_init(CURL* handle) { return Curl().ok() ? Curl().mime_init(handle) : nullptr; }

void curl_mime_free(curl_mime* mime) {
  if (Curl().ok()) Curl().mime_free(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  return Curl().ok() ? Curl().mime_addpart(mime) : nullptr;
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  return Curl().ok() ? Curl().mime_name(part, name) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* path) {
  return Curl().ok() ? Curl().mime_filedata(part, path) : CURLE_FAILED_INIT;
}

}  // extern "C"
