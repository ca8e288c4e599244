// The host link against the real host-simulator process: records published in real POSIX shared
// memory and update events posted on a real named semaphore, read and decoded by ShareMapManger,
// with the notification delivered to this (the UI) thread's event loop. Also the record's cipher
// against OpenSSL's command-line tool, the language table, and the masked token in the log.
#include "base/logging.h"
#include "platform/host_link/host_language.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_record_cipher.h"
#include "platform/host_link/share_map_manager.h"
#include "platform/open_url.h"
#include "support/process_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/modes.h>

#include <gtest/gtest.h>

#include <semaphore.h>
#include <sys/mman.h>

#include <string>

namespace quillet {
namespace {

const QByteArray kKey = "0f1e2d3c4b5a6978";

QCoreApplication* App() {
  static int argc = 1;
  static char name[] = "host_link_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return &app;
}

// Raw AES-128-ECB of `blocks` (a whole number of 16-byte blocks) with no padding, as hex: lets a
// test build a record whose padding is wrong.
QByteArray EncryptWithoutPadding(const QByteArray& blocks) {
  CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption encryption(
      reinterpret_cast<const CryptoPP::byte*>(kKey.constData()), 16);
  std::string out;
  CryptoPP::StringSource source(
      reinterpret_cast<const CryptoPP::byte*>(blocks.constData()),
      static_cast<size_t>(blocks.size()), true,
      new CryptoPP::StreamTransformationFilter(
          encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false),
          CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
  return QByteArray::fromStdString(out);
}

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

// --- The link against the host simulator ----------------------------------------------------

class HostLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    log_path_ = dir_.filePath("uitool.log");
    ASSERT_EQ(InitLogging(log_path_, QString()), log_path_);
    // Names no other run uses: a fresh prefix and made-up process ids.
    const quint32 salt = QRandomGenerator::global()->bounded(1000000u);
    prefix_ = QStringLiteral("QuilletTest%1").arg(salt);
    host_pid_ = 3000000 + salt;
    tool_pid_ = 4000000 + salt;
  }

  void TearDown() override {
    for (auto& simulator : servers_) {
      if (simulator->state() != QProcess::NotRunning) {
        simulator->closeWriteChannel();
        if (!simulator->waitForFinished(10000)) simulator->kill();
      }
    }
    shm_unlink(PosixObjectName(HostMappingName(prefix_, host_pid_)).constData());
    sem_unlink(PosixObjectName(HostEventName(tool_pid_)).constData());
    ShutdownLogging();
  }

  QStringList BaseArguments() const {
    return {"--prefix=" + prefix_, "--key=" + QString(kKey),
            "--host-pid=" + QString::number(host_pid_),
            "--target-pid=" + QString::number(tool_pid_)};
  }

  // Runs the simulator once: publishes and exits. The first record is there before the tool
  // starts, as the host does it, so no update is posted for it.
  void PublishOnce(const QStringList& record) {
    QProcess simulator;
    simulator.start(HOST_SIMULATOR_PATH, BaseArguments() + record + QStringList{"--no-post"});
    ASSERT_TRUE(simulator.waitForFinished(10000));
    ASSERT_EQ(simulator.exitCode(), 0) << simulator.readAllStandardError().toStdString();
    EXPECT_TRUE(simulator.readAllStandardOutput().startsWith("published"));
  }

  // Starts the simulator in serve mode with a first record; later records go through Send.
  QProcess* Serve(const QStringList& record) {
    auto simulator = std::make_unique<QProcess>();
    simulator->start(
        HOST_SIMULATOR_PATH,
        BaseArguments() + record + QStringList{"--no-post", "--serve", "--max-seconds=60"});
    EXPECT_TRUE(simulator->waitForStarted(10000));
    ReadPublished(simulator.get());
    servers_.push_back(std::move(simulator));
    return servers_.back().get();
  }

  static void ReadPublished(QProcess* simulator) {
    const std::optional<QByteArray> line = test::ReadLineBefore(*simulator, QDeadlineTimer(10000));
    EXPECT_TRUE(line && line->startsWith("published")) << line.value_or("(no line)").constData();
  }

  static void Send(QProcess* simulator, const QString& switches) {
    simulator->write(switches.toUtf8() + "\n");
    ReadPublished(simulator);
  }

  ShareMapManger::Options Options(int wait_slice_ms = 250) const {
    ShareMapManger::Options options;
    options.mapping_prefix = prefix_;
    options.record_key = kKey;
    options.host_pid = host_pid_;
    options.tool_pid = tool_pid_;
    options.wait_slice_ms = wait_slice_ms;
    return options;
  }

  // Runs this thread's event loop until `manager` reports an update (at most 10 seconds).
  static bool WaitForUpdate(ShareMapManger& manager) {
    QEventLoop loop;
    bool updated = false;
    QObject::connect(&manager, &ShareMapManger::RecordUpdated, &loop, [&] {
      updated = true;
      loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return updated;
  }

  QByteArray Log() const {
    QFile file(log_path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QString log_path_;
  QString prefix_;
  qint64 host_pid_ = 0;
  qint64 tool_pid_ = 0;
  std::vector<std::unique_ptr<QProcess>> servers_;
};

TEST_F(HostLinkTest, ReadsAndDecodesThePublishedRecord) {
  PublishOnce({"--language=de-de", "--token=tok-1", "--uuid=u-42", "--isvip", "--mainhwnd=9001"});
  ShareMapManger manager(Options());
  ASSERT_TRUE(manager.has_host());
  EXPECT_TRUE(manager.is_watching());
  const USERINFO record = manager.Record();
  EXPECT_EQ(record.lan, "de-de");
  EXPECT_EQ(record.logintoken, "tok-1");
  EXPECT_EQ(record.uuid, "u-42");
  EXPECT_TRUE(record.isvip);
  EXPECT_EQ(record.mainhwnd, 9001);

  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });
  EXPECT_EQ(languages, QStringList{"de"});
  const QByteArray log = Log();
  EXPECT_TRUE(log.contains("WatchDataUpdate share_update_notify_" + QByteArray::number(tool_pid_)));
  EXPECT_TRUE(log.contains("WatchDataUpdate ok"));
  EXPECT_TRUE(log.contains("lan= de-de"));
}

TEST_F(HostLinkTest, AnUpdateWakesTheWatcherAndTheCallbackRunsOnTheUiThread) {
  QProcess* host = Serve({"--language=en-us"});
  ShareMapManger manager(Options());
  QStringList languages;
  Qt::HANDLE callback_thread = nullptr;
  manager.SetLanguageCallback([&](const QString& name) {
    languages << name;
    callback_thread = QThread::currentThreadId();
  });

  Send(host, "--language=fr-fr --token=tok-2");
  ASSERT_TRUE(WaitForUpdate(manager));
  EXPECT_EQ(callback_thread, QThread::currentThreadId());
  // "fr-fr" is in the host's table and becomes "fr"; the window, which ships no "fr" table, then
  // falls back to English.
  EXPECT_EQ(languages, QStringList({"en", "fr"}));
  EXPECT_EQ(manager.Record().lan, "fr-fr");

  Send(host, "--language=pt-br");
  ASSERT_TRUE(WaitForUpdate(manager));
  EXPECT_EQ(languages.last(), "pt-br");
  EXPECT_EQ(manager.LanguageName(), "pt-br");
}

TEST_F(HostLinkTest, ABrokenRecordIsReportedAndThePreviousOneKept) {
  QProcess* host = Serve({"--language=ja-jp", "--token=tok-3"});
  ShareMapManger manager(Options());
  ASSERT_EQ(manager.LanguageName(), "ja");
  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });

  const QByteArray good = EncryptHostRecord(R"({"lan":"ko-kr"})", kKey);
  const struct {
    const char* what;
    QByteArray text;
    const char* warning;
  } cases[] = {
      {"15 bytes", good.left(30), "ReadShareData Decrypt failed! "},
      {"33 bytes", good + "ab", "ReadShareData Decrypt failed! "},
      {"not hexadecimal", "xyz0", "ReadShareData Decrypt failed! "},
      {"bad padding", EncryptWithoutPadding(QByteArray(32, 'q')), "ReadShareData Decrypt failed! "},
      {"not a JSON object", EncryptHostRecord("[1,2]", kKey), "ReadShareData Parse failed! "},
  };
  for (const auto& c : cases) {
    const int warnings_before = Log().count(c.warning);
    Send(host, "--raw=" + QString::fromLatin1(c.text));
    ASSERT_TRUE(WaitForUpdate(manager)) << c.what;
    EXPECT_EQ(Log().count(c.warning), warnings_before + 1) << c.what;
    EXPECT_EQ(manager.Record().lan, "ja-jp") << c.what;
    EXPECT_EQ(manager.Record().logintoken, "tok-3") << c.what;
    EXPECT_EQ(languages.last(), "ja") << c.what;
  }
  EXPECT_TRUE(Log().contains("invalid PKCS #7 block padding"));

  // A good record afterwards is taken again.
  Send(host, "--language=ko-kr");
  ASSERT_TRUE(WaitForUpdate(manager));
  EXPECT_EQ(languages.last(), "ko");
}

TEST_F(HostLinkTest, TheLoginTokenNeverReachesTheLog) {
  const QString token = "TOKEN-7c1f-SECRET-e2b9";
  QProcess* host = Serve({"--language=en-us", "--token=" + token});
  ShareMapManger manager(Options());
  ASSERT_EQ(manager.Record().logintoken, token);
  Send(host, "--language=de-de --token=" + token + "-2");
  ASSERT_TRUE(WaitForUpdate(manager));
  ShutdownLogging();
  const QByteArray log = Log();
  EXPECT_EQ(log.count("logintoken=*** ("), 2);
  EXPECT_FALSE(log.contains("TOKEN-7c1f")) << log.toStdString();
  EXPECT_FALSE(log.contains("SECRET")) << log.toStdString();
}

TEST_F(HostLinkTest, StopEndsTheWatcherEvenWhileItWaitsWithALongSlice) {
  QProcess* host = Serve({"--language=en-us"});
  ShareMapManger manager(Options(/*wait_slice_ms=*/10 * 60 * 1000));
  ASSERT_TRUE(manager.is_watching());
  int calls = 0;
  manager.SetLanguageCallback([&](const QString&) { ++calls; });
  manager.Stop();  // would hang past the test's time-out if the watcher could not be woken
  EXPECT_FALSE(manager.is_watching());

  // Updates after the stop reach nobody.
  Send(host, "--language=de-de");
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager.Record().lan, "en-us");
}

TEST_F(HostLinkTest, DestroyingTheLinkWithUpdatesPendingIsClean) {
  QProcess* host = Serve({"--language=en-us"});
  int calls = 0;
  {
    ShareMapManger manager(Options());
    manager.SetLanguageCallback([&](const QString&) { ++calls; });
    for (int i = 0; i < 5; ++i) Send(host, "--language=de-de");
  }
  // Queued notifications of the destroyed link are dropped with it.
  QEventLoop loop;
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
}

TEST_F(HostLinkTest, WithoutAHostTheLinkStaysIdleAndSaysEnglish) {
  auto options = Options();
  options.host_pid = 0;
  ShareMapManger no_parent(options);
  EXPECT_FALSE(no_parent.has_host());
  EXPECT_FALSE(no_parent.is_watching());
  QStringList languages;
  no_parent.SetLanguageCallback([&](const QString& name) { languages << name; });
  EXPECT_EQ(languages, QStringList{"en"});

  // A parent that publishes nothing: no mapping, no event, no watch thread.
  ShareMapManger silent_parent(Options());
  EXPECT_TRUE(silent_parent.has_host());
  EXPECT_FALSE(silent_parent.is_watching());
  EXPECT_EQ(silent_parent.LanguageName(), "en");

  const QByteArray log = Log();
  EXPECT_EQ(log.count("ReadShareData failed! parentpid=0"), 1);
  EXPECT_EQ(log.count("ReadShareData failed! hMapFile=0"), 1);
  EXPECT_FALSE(log.contains("WatchDataUpdate ok"));
}

TEST_F(HostLinkTest, TheSimulatorCanLaunchTheToolAsItsChild) {
  QProcess simulator;
  simulator.start(
      HOST_SIMULATOR_PATH,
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
