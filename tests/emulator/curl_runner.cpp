// curl command-line runner for the emulator's tests; see curl_runner.h.
#include "curl_runner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace quillet::test {

CurlResult RunCurl(const QStringList& arguments) {
  CurlResult result;
  // The body goes to a file in a temporary folder, which is deleted when the function returns,
  // after the body has been read.
  QTemporaryDir dir;
  const QString body_path = dir.filePath("body");
  QProcess curl;
  // With -o taking the body, -w leaves only the status code on standard output; -s -S hides
  // progress but keeps error text.
  curl.start("curl",
             QStringList{"-s", "-S", "--max-time", "20", "-o", body_path, "-w", "%{http_code}"} +
                 arguments);
  // Waiting 30 seconds outlasts curl's own 20-second limit, so only a stuck process is killed
  // here.
  if (!curl.waitForFinished(30000)) {
    curl.kill();
    curl.waitForFinished();
    result.error_text = "curl did not finish";
    return result;
  }
  result.exit_code = curl.exitCode();
  result.status = QString::fromUtf8(curl.readAllStandardOutput()).trimmed().toInt();
  result.error_text = QString::fromUtf8(curl.readAllStandardError());
  QFile body(body_path);
  if (body.open(QIODevice::ReadOnly)) result.body = body.readAll();
  return result;
}

}  // namespace quillet::test
