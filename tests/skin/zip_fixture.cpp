/*
 * Builds ZIP archive bytes for tests by piping a compact JSON list of entries to a python3 child
 * process, which runs the embedded script with the zipfile module and writes the archive to its
 * standard output. Entry data travels base64-encoded, so arbitrary bytes survive the JSON text.
 * When python3 cannot start or exits abnormally or nonzero, a gtest failure is added and an empty
 * array comes back.
 */
#include "skin/zip_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillet::testing {
namespace {

// Each entry gets a fixed timestamp instead of the current time, and "stored" picks ZIP_STORED,
// otherwise ZIP_DEFLATED.
constexpr char kWriter[] = R"(
import base64, io, json, sys, zipfile
entries = json.load(sys.stdin)
out = io.BytesIO()
with zipfile.ZipFile(out, "w") as archive:
    for e in entries:
        method = zipfile.ZIP_STORED if e["stored"] else zipfile.ZIP_DEFLATED
        archive.writestr(zipfile.ZipInfo(e["name"], (2024, 5, 1, 12, 0, 0)), base64.b64decode(e["data"]), compress_type=method)
sys.stdout.buffer.write(out.getvalue())
)";

}  // namespace

QByteArray MakeZip(const QList<ZipFixtureEntry>& entries) {
  QJsonArray list;
  for (const ZipFixtureEntry& entry : entries) {
    list.append(QJsonObject{{"name", entry.name},
                            {"data", QString::fromLatin1(entry.data.toBase64())},
                            {"stored", entry.stored}});
  }
  QProcess python;
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kWriter)});
  if (!python.waitForStarted()) {
    ADD_FAILURE() << "python3 does not start";
    return QByteArray();
  }
  python.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
  // The script reads stdin with json.load until end of input, so the write channel must be closed
  // before waiting, or the child would keep waiting for more.
  python.closeWriteChannel();
  python.waitForFinished(60000);
  if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
    ADD_FAILURE() << "python3 zipfile failed: " << python.readAllStandardError().toStdString();
    return QByteArray();
  }
  return python.readAllStandardOutput();
}

}  // namespace quillet::testing
