// The host link's Linux side and its pieces that need no host: the record's cipher against
// OpenSSL's command-line tool, the names of the POSIX objects, the language table, the masked token
// and OpenUrl's core side; against the real host-simulator process, a record left in POSIX shared
// memory by a host that ended, and the simulator starting the tool as its child with the named
// semaphore in place. ShareMapManger against the simulator on every system:
// host_link_manager_test.cpp.
#include "base/logging.h"
#include "platform/host_link/host_language.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_record_cipher.h"
#include "platform/host_link/share_map_manager.h"
#include "platform/open_url.h"
#include "support/host_link_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::EncryptWithoutPadding;
const QByteArray kKey = test::kHostRecordKey;

// --- The cipher -----------------------------------------------------------------------------

TEST(HostRecordCipher, DecryptsWhatOpenSslEncrypts) {
  const QByteArray json = R"({"lan":"de-de","logintoken":"abc"})";
  QProcess openssl;
  openssl.start("openssl", {"enc", "-aes-128-ecb", "-nosalt", "-K", QString(kKey.toHex())});
  ASSERT_TRUE(openssl.waitForStarted(10000));
  openssl.write(json);
  openssl.closeWriteChannel();
  ASSERT_TRUE(openssl.waitForFinished(10000));
  const QByteArray hex = openssl.readAllStandardOutput().toHex();
  ASSERT_EQ(hex.size() % 32, 0);

  QByteArray plain;
  QString error;
  ASSERT_TRUE(DecryptHostRecord(hex, kKey, &plain, &error)) << error.toStdString();
  EXPECT_EQ(plain, json);
  // Our encryption is the same bytes, so the host side of the simulator speaks the same format.
  EXPECT_EQ(EncryptHostRecord(json, kKey), hex);
  EXPECT_TRUE(DecryptHostRecord(hex.toUpper(), kKey, &plain, &error));
}

TEST(HostRecordCipher, PlainTextIsCutAtTheFirstNul) {
  QByteArray plain;
  QString error;
  ASSERT_TRUE(
      DecryptHostRecord(EncryptHostRecord(QByteArray("{}\0junk", 7), kKey), kKey, &plain, &error));
  EXPECT_EQ(plain, "{}");
}

TEST(HostRecordCipher, RejectsBrokenRecordsAndLeavesTheOutputAlone) {
  const QByteArray good = EncryptHostRecord(R"({"lan":"en-us","uuid":"x"})", kKey);
  ASSERT_EQ(good.size(), 64);
  const struct {
    const char* what;
    QByteArray hex;
    QByteArray key;
  } cases[] = {
      {"not hexadecimal", "zz" + good.mid(2), kKey},
      {"odd number of digits", good.left(good.size() - 1), kKey},
      {"15 bytes, not a whole block", good.left(30), kKey},
      {"17 bytes", good.left(34), kKey},
      {"empty", "", kKey},
      {"bad padding (last byte 0)", EncryptWithoutPadding(QByteArray(16, '\0')), kKey},
      {"bad padding (pad 3 over bytes 1,2,3)",
       EncryptWithoutPadding(QByteArray(13, 'a') + QByteArray("\x01\x02\x03", 3)), kKey},
      {"short key", good, "0123456789abcde"},
  };
  for (const auto& c : cases) {
    QByteArray plain = "untouched";
    QString error;
    EXPECT_FALSE(DecryptHostRecord(c.hex, c.key, &plain, &error)) << c.what;
    EXPECT_EQ(plain, "untouched") << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
}

// --- Names and languages --------------------------------------------------------------------

TEST(HostLinkNames, FollowTheHostsNamingAndBecomeValidPosixNames) {
  EXPECT_EQ(HostMappingName("OstlerPlatform", 4321),
            "OstlerPlatform.{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_4321");
  EXPECT_EQ(HostEventName(77), "share_update_notify_77");
  EXPECT_EQ(PosixObjectName(HostEventName(77)), "/share_update_notify_77");
  EXPECT_EQ(PosixObjectName("a/b/c"), "/a_b_c");
  EXPECT_EQ(PosixObjectName(HostMappingName("P", 1)),
            "/P.{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_1");
}

TEST(HostLanguage, MapsTheHostCodes) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"zh-cn", "zh_cn"},
      {"en-us", "en"},
      {"ru-ru", "ru"},
      {"de-de", "de"},
      {"ko-kr", "ko"},
      {"id-id", "id"},
      {"vi-vn", "vi"},
      {"tr-tr", "tr"},
      {"pt-pt", "pt"},
      {"pt-br", "pt-br"},
      {"ja-jp", "ja"},
      {"pl-pl", "pl"},
      {"fr-fr", "fr"},
      {"es-es", "es"},
      {"th-th", "th"},
      {"ar-sa", "ar"},
      {"it-it", "it"},
      {"nl-nl", "nl"},
      {"fil-ph", "fil"},
      {"zh-tw", "zh-tw"},
      // Not in the table: a language code is used unchanged; the match is exact.
      {"EN-US", "EN-US"},
      {"fr-ca", "fr-ca"},
      {"sv-se", "sv-se"},
      {"zh_Hant_16chars_", "zh_Hant_16chars_"},
      {"", "en"},
      // Not a language code (ASCII letters, digits, "-" and "_", at most 16): never a path.
      {"../../../etc/passwd", "en"},
      {"/tmp/planted", "en"},
      {"en/../../x", "en"},
      {"en.xml", "en"},
      {"zh_Hant_17chars_x", "en"},
      {"日本語", "en"},
      {"en us", "en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostLanguageName(QString::fromUtf8(c.code)), QString::fromUtf8(c.name)) << c.code;
}

TEST(HostRecord, MaskedSecretShowsNoCharacterOfIt) {
  EXPECT_EQ(MaskSecret("s3cr3t"), "*** (6 characters)");
  EXPECT_EQ(MaskSecret(""), "(empty)");
}

// --- OpenUrl's core side ----------------------------------------------------------------------

class RecordingOpener : public UrlOpener {
 public:
  bool Open(const QString& address) override {
    addresses << address;
    return accept;
  }
  QStringList addresses;
  bool accept = true;
};

TEST(OpenUrl, GoesToTheRegisteredOpenerAndWarnsWhenRefused) {
  QTemporaryDir dir;
  const QString log = dir.filePath("uitool.log");
  ASSERT_EQ(InitLogging(log, QString()), log);
  RecordingOpener opener;
  SetUrlOpener(&opener);
  EXPECT_TRUE(OpenUrl("https://example.org/help"));
  opener.accept = false;
  EXPECT_FALSE(OpenUrl("https://example.org/buy"));
  SetUrlOpener(nullptr);
  EXPECT_FALSE(OpenUrl("https://example.org/none"));
  ShutdownLogging();
  EXPECT_EQ(opener.addresses, QStringList({"https://example.org/help", "https://example.org/buy"}));
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().count("ShellExeHelper url failed 0"), 2);
}

// --- The Linux objects of the link against the host simulator ---------------------------------
// (What ShareMapManger does with them on every system: host_link_manager_test.cpp.)

class PosixHostLink : public test::HostLinkTest {};

// POSIX objects outlive the process that made them: a host that published once and ended has left
// a record the tool still reads.
TEST_F(PosixHostLink, ARecordLeftByAHostThatEndedIsRead) {
  QProcess simulator;
  simulator.start(QUILLET_HOST_SIMULATOR, {"--prefix=" + prefix_, "--key=" + QString(kKey),
                                           "--host-pid=" + QString::number(host_pid_),
                                           "--target-pid=" + QString::number(tool_pid_),
                                           "--language=de-de", "--token=tok-1", "--no-post"});
  ASSERT_TRUE(simulator.waitForFinished(10000));
  ASSERT_EQ(simulator.exitCode(), 0) << simulator.readAllStandardError().toStdString();
  EXPECT_TRUE(simulator.readAllStandardOutput().startsWith("published"));
  EXPECT_TRUE(QFile::exists("/dev/shm" + PosixObjectName(HostMappingName(prefix_, host_pid_))));

  ShareMapManger manager(Options());
  ASSERT_TRUE(manager.has_host());
  EXPECT_TRUE(manager.is_watching());
  EXPECT_EQ(manager.Record().lan, "de-de");
  EXPECT_EQ(manager.Record().logintoken, "tok-1");
}

TEST_F(PosixHostLink, TheSimulatorCanLaunchTheToolAsItsChild) {
  QProcess simulator;
  simulator.start(
      QUILLET_HOST_SIMULATOR,
      {"--prefix=" + prefix_, "--key=" + QString(kKey), "--language=it-it", "--launch", "/bin/sh",
       "-c", "echo child=$$; ls /dev/shm | grep -c \"^sem.share_update_notify_$$\\$\""});
  ASSERT_TRUE(simulator.waitForStarted(10000));
  const qint64 simulator_pid = simulator.processId();
  simulator.closeWriteChannel();
  ASSERT_TRUE(simulator.waitForFinished(20000));
  const QString out = QString::fromUtf8(simulator.readAllStandardOutput());
  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << out.toStdString();
  const QString target = lines[0].section("target-pid=", 1);
  EXPECT_EQ(lines[0],
            QStringLiteral("published host-pid=%1 target-pid=%2").arg(simulator_pid).arg(target));
  EXPECT_EQ(lines[1], "child=" + target);
  EXPECT_EQ(lines[2], "1");  // the child's event existed before it ran
  // Both objects are removed when the simulator ends.
  EXPECT_FALSE(QFile::exists("/dev/shm/sem.share_update_notify_" + target));
}

}  // namespace
}  // namespace quillet
