// ShareMapManger against the real host-simulator process, on every system: records published in
// the system's shared objects (POSIX shared memory and a named semaphore; a Windows file mapping
// and named event), read and decoded at the start and again after each update, with the
// notification delivered to this (the UI) thread; broken records, the masked token in the log, the
// stop of the watcher and the link without a host.
#include "base/logging.h"
#include "platform/host_link/host_record_cipher.h"
#include "platform/host_link/share_map_manager.h"
#include "support/host_link_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace quillet::test {
namespace {

#ifdef _WIN32
// The calls that find no host object, as the warnings name them.
constexpr char kMappingOpenCall[] = "OpenFileMapping";
constexpr char kEventOpenCall[] = "OpenEvent";
#else
constexpr char kMappingOpenCall[] = "shm_open";
constexpr char kEventOpenCall[] = "open";
#endif

TEST_F(HostLinkTest, ReadsAndDecodesTheRecordPublishedBeforeTheStart) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve(
      {"--language=de-de", "--token=tok-1", "--uuid=u-42", "--isvip", "--mainhwnd=9001"}))
      << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_TRUE(manager.has_host());
  EXPECT_TRUE(manager.is_watching());
  EXPECT_EQ(
      manager.mapping_name(),
      QStringLiteral("%1.{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_%2").arg(prefix_).arg(host_pid_));
  const USERINFO record = manager.Record();
  EXPECT_EQ(record.lan, "de-de");
  EXPECT_EQ(record.logintoken, "tok-1");
  EXPECT_EQ(record.uuid, "u-42");
  EXPECT_TRUE(record.isvip);
  EXPECT_EQ(record.mainhwnd, 9001);

  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });
  EXPECT_EQ(languages, QStringList{"de"});
  manager.Stop();
  EXPECT_TRUE(host->Stop()) << host->error().toStdString();
  ShutdownLogging();
  const QByteArray log = Log();
  EXPECT_TRUE(log.contains("WatchDataUpdate share_update_notify_" + QByteArray::number(tool_pid_)));
  EXPECT_TRUE(log.contains("WatchDataUpdate ok"));
  EXPECT_TRUE(log.contains("lan= de-de"));
  EXPECT_TRUE(log.contains("logintoken=*** (5 characters)"));
  EXPECT_FALSE(log.contains("tok-1"));
}

TEST_F(HostLinkTest, AnUpdateWakesTheWatcherAndTheCallbackRunsOnTheUiThread) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=en-us"})) << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_TRUE(manager.is_watching());
  QStringList languages;
  Qt::HANDLE callback_thread = nullptr;
  manager.SetLanguageCallback([&](const QString& name) {
    languages << name;
    callback_thread = QThread::currentThreadId();
  });
  QSignalSpy updates(&manager, &ShareMapManger::RecordUpdated);

  ASSERT_TRUE(host->Send("--language=fr-fr --token=tok-2")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
  EXPECT_EQ(callback_thread, QThread::currentThreadId());
  // "fr-fr" is in the host's table and becomes "fr"; the window, which ships no "fr" table, then
  // falls back to English.
  EXPECT_EQ(languages, QStringList({"en", "fr"}));
  EXPECT_EQ(manager.Record().lan, "fr-fr");
  EXPECT_EQ(manager.Record().logintoken, "tok-2");

  ASSERT_TRUE(host->Send("--language=zh-cn")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
  EXPECT_EQ(languages.last(), "zh_cn");

  ASSERT_TRUE(host->Send("--language=pt-br")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
  EXPECT_EQ(languages.last(), "pt-br");
  EXPECT_EQ(manager.LanguageName(), "pt-br");
}

TEST_F(HostLinkTest, ABrokenRecordIsReportedAndThePreviousOneKept) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=ja-jp", "--token=tok-3"})) << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_EQ(manager.LanguageName(), "ja");
  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });
  QSignalSpy updates(&manager, &ShareMapManger::RecordUpdated);

  const QByteArray good = EncryptHostRecord(R"({"lan":"ko-kr"})", kHostRecordKey);
  const struct {
    const char* what;
    QByteArray text;
    const char* warning;
  } cases[] = {
      {"15 bytes", good.left(30), "ReadShareData Decrypt failed! "},
      {"33 bytes", good + "ab", "ReadShareData Decrypt failed! "},
      {"not hexadecimal", "xyz0", "ReadShareData Decrypt failed! "},
      {"empty", "", "ReadShareData Decrypt failed! "},
      {"bad padding", EncryptWithoutPadding(QByteArray(32, 'q')), "ReadShareData Decrypt failed! "},
      {"not a JSON object", EncryptHostRecord("[1,2]", kHostRecordKey),
       "ReadShareData Parse failed! "},
  };
  for (const auto& c : cases) {
    const qsizetype warnings_before = Log().count(c.warning);
    ASSERT_TRUE(host->Send("--raw=" + QString::fromLatin1(c.text))) << host->error().toStdString();
    ASSERT_TRUE(updates.wait(kHostLinkWaitMs)) << c.what;
    EXPECT_EQ(Log().count(c.warning), warnings_before + 1) << c.what;
    EXPECT_EQ(manager.Record().lan, "ja-jp") << c.what;
    EXPECT_EQ(manager.Record().logintoken, "tok-3") << c.what;
    EXPECT_EQ(languages.last(), "ja") << c.what;
  }
  EXPECT_TRUE(Log().contains("invalid PKCS #7 block padding"));

  // A good record afterwards is taken again.
  ASSERT_TRUE(host->Send("--language=ko-kr")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
  EXPECT_EQ(languages.last(), "ko");
}

TEST_F(HostLinkTest, TheLoginTokenNeverReachesTheLog) {
  const QString token = "TOKEN-7c1f-SECRET-e2b9";
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=en-us", "--token=" + token})) << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_EQ(manager.Record().logintoken, token);
  QSignalSpy updates(&manager, &ShareMapManger::RecordUpdated);
  ASSERT_TRUE(host->Send("--language=de-de --token=" + token + "-2"))
      << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
  ShutdownLogging();
  const QByteArray log = Log();
  EXPECT_EQ(log.count("logintoken=*** ("), 2);
  EXPECT_FALSE(log.contains("TOKEN-7c1f")) << log.toStdString();
  EXPECT_FALSE(log.contains("SECRET")) << log.toStdString();
}

TEST_F(HostLinkTest, StopEndsTheWatcherEvenWhileItWaitsWithALongSlice) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=en-us"})) << host->error().toStdString();
  ShareMapManger manager(Options(/*wait_slice_ms=*/10 * 60 * 1000));
  ASSERT_TRUE(manager.is_watching());
  int calls = 0;
  manager.SetLanguageCallback([&](const QString&) { ++calls; });
  manager.Stop();  // would hang past the test's time-out if the watcher could not be woken
  EXPECT_FALSE(manager.is_watching());

  // Nothing reads the record any more: updates after the stop reach nobody.
  ASSERT_TRUE(host->Send("--language=de-de")) << host->error().toStdString();
  QTest::qWait(300);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager.Record().lan, "en-us");
}

TEST_F(HostLinkTest, DestroyingTheLinkWithUpdatesPendingIsClean) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=en-us"})) << host->error().toStdString();
  int calls = 0;
  {
    ShareMapManger manager(Options());
    manager.SetLanguageCallback([&](const QString&) { ++calls; });
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(host->Send("--language=de-de")) << host->error().toStdString();
  }
  // Queued notifications of the destroyed link are dropped with it.
  QTest::qWait(100);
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

  ShutdownLogging();
  const QByteArray log = Log();
  EXPECT_EQ(log.count("ReadShareData failed! parentpid=0"), 1);
  EXPECT_EQ(log.count("ReadShareData failed! hMapFile=0"), 1);
  EXPECT_EQ(log.count(QByteArray("ReadShareData ") + kMappingOpenCall + ": "), 1);
  EXPECT_EQ(log.count(QByteArray("WatchDataUpdate open failed: ") + kEventOpenCall + ": "), 1);
  EXPECT_FALSE(log.contains("WatchDataUpdate ok"));
}

}  // namespace
}  // namespace quillet::test
