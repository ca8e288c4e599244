// Runs the curl command-line tool for the supplier emulator's own tests. curl sends custom header
// lines exactly as written ("Token:x" stays without a space) and keeps "//" in a target with
// --path-as-is, so the emulator's checks can be driven byte by byte. Test thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillet::test {

struct CurlResult {
  int exit_code = -1;  // curl's exit code: 0 transfer done, 52 empty reply, 60 certificate, ...
  int status = 0;      // HTTP status, 0 when there was none
  QByteArray body;
  QString error_text;
};

// Runs curl with `arguments` (URL included); bounded to 20 seconds.
CurlResult RunCurl(const QStringList& arguments);

}  // namespace quillet::test
