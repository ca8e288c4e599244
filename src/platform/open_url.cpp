/*
 * Keeps the registered opener in one atomic pointer, so SetUrlOpener and OpenUrl may run on
 * different threads; OpenUrl forwards each address to it.
 */
#include "platform/open_url.h"

#include <QDebug>

#include <atomic>

namespace quillet {

namespace {
std::atomic<UrlOpener*> g_opener{nullptr};
}  // namespace

void SetUrlOpener(UrlOpener* opener) { g_opener.store(opener); }

bool OpenUrl(const QString& address) {
  UrlOpener* opener = g_opener.load();
  const bool opened = opener && opener->Open(address);
  if (!opened) qWarning().noquote() << "ShellExeHelper url failed " + QString::number(0);
  return opened;
}

}  // namespace quillet
