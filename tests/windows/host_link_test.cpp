// The host link on Windows, as a Windows program under Wine (each test case in a Wine prefix of its
// own): records published by the real host-simulator.exe in a file mapping and update events
// signalled on a named event, read and decoded by ShareMapManger with the notification delivered
// to this (the UI) thread; objects owned by someone else refused; the wait and its wake; and the
// simulator starting the tool as its child, which finds it as its parent process.
#include "base/logging.h"
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_objects.h"
#include "platform/host_link/host_record_cipher.h"
#include "platform/host_link/share_map_manager.h"
#include "support/host_simulator.h"
#include "support/process_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillet {
namespace {

const QByteArray kKey = "0f1e2d3c4b5a6978";
constexpr int kWaitMs = 30000;

QCoreApplication* App() {
  static int argc = 1;
  static char name[] = "windows_host_link_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return &app;
}

// The string form of this process's user's SID ("S-1-5-21-...").
QString UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  wchar_t* sid = nullptr;
  QString text;
  if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    text = QString::fromWCharArray(sid);
    LocalFree(sid);
  }
  CloseHandle(token);
  return text;
}

// A file mapping or event made by this test in the session's namespace, owned by `owner_sid`
// (what a host, another user or an elevated process would have made); closed with this object.
class PlantedObject {
 public:
  static PlantedObject Mapping(const QString& name, const QString& owner_sid, qsizetype size) {
    PlantedObject object(owner_sid);
    object.handle_ = CreateFileMappingW(INVALID_HANDLE_VALUE, object.attributes(), PAGE_READWRITE,
                                        static_cast<DWORD>(static_cast<quint64>(size) >> 32),
                                        static_cast<DWORD>(size), name.toStdWString().c_str());
    return object;
  }
  static PlantedObject Event(const QString& name, const QString& owner_sid) {
    PlantedObject object(owner_sid);
    object.handle_ = CreateEventW(object.attributes(), FALSE, FALSE, name.toStdWString().c_str());
    return object;
  }
  PlantedObject(PlantedObject&& other) noexcept
      : descriptor_(std::exchange(other.descriptor_, nullptr)),
        handle_(std::exchange(other.handle_, nullptr)) {}
  ~PlantedObject() {
    if (handle_) CloseHandle(handle_);
    if (descriptor_) LocalFree(descriptor_);
  }

  bool made() const { return handle_ != nullptr; }
  HANDLE handle() const { return handle_; }
  // Writes `bytes` at the mapping's start.
  void Write(const QByteArray& bytes) {
    void* view = MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, bytes.constData(), static_cast<size_t>(bytes.size()));
    UnmapViewOfFile(view);
  }

 private:
  explicit PlantedObject(const QString& owner_sid) {
    const std::wstring sddl =
        (QStringLiteral("O:") + owner_sid + QStringLiteral("D:(A;;GA;;;WD)")).toStdWString();
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  SECURITY_ATTRIBUTES* attributes() {
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
    return &attributes_;
  }

  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
  HANDLE handle_ = nullptr;
};

class WindowsHostLink : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir_.isValid());
    log_path_ = dir_.filePath(QStringLiteral("uitool.log"));
    ASSERT_EQ(InitLogging(log_path_, QString()), log_path_);
  }
  void TearDown() override { ShutdownLogging(); }

  // The tool is this process; the host's id is made up (the names only carry it).
  ShareMapManger::Options Options(int wait_slice_ms = 250) const {
    ShareMapManger::Options options;
    options.mapping_prefix = prefix_;
    options.record_key = kKey;
    options.host_pid = host_pid_;
    options.tool_pid = QCoreApplication::applicationPid();
    options.wait_slice_ms = wait_slice_ms;
    return options;
  }

  std::unique_ptr<test::HostSimulator> Simulator() const {
    return std::make_unique<test::HostSimulator>(QStringLiteral(QUILLET_HOST_SIMULATOR), prefix_,
                                                 kKey, host_pid_,
                                                 QCoreApplication::applicationPid());
  }

  QByteArray Log() const {
    QFile file(log_path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QString log_path_;
  const QString prefix_ = QStringLiteral("QuilletTest");
  const qint64 host_pid_ = 3'000'017;
};

TEST_F(WindowsHostLink, TheHostsLanguageIsReadAtTheStart) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=fr-fr", "--token=tok-1", "--uuid=u-42", "--isvip"}))
      << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_TRUE(manager.has_host());
  EXPECT_TRUE(manager.is_watching());
  EXPECT_EQ(manager.mapping_name(),
            QStringLiteral("QuilletTest.{F42AAE0B-34A0-4DA3-8B7D-6F70FCA429D3}_3000017"));
  const USERINFO record = manager.Record();
  EXPECT_EQ(record.lan, "fr-fr");
  EXPECT_EQ(record.logintoken, "tok-1");
  EXPECT_EQ(record.uuid, "u-42");
  EXPECT_TRUE(record.isvip);
  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });
  EXPECT_EQ(languages, QStringList{"fr"});
  manager.Stop();
  EXPECT_TRUE(host->Stop());
  ShutdownLogging();
  const QByteArray log = Log();
  EXPECT_TRUE(log.contains("WatchDataUpdate ok"));
  EXPECT_TRUE(log.contains("logintoken=*** (5 characters)"));
  EXPECT_FALSE(log.contains("tok-1"));
}

TEST_F(WindowsHostLink, AnUpdateReachesTheLanguageCallbackOnTheUiThread) {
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

  ASSERT_TRUE(host->Send("--language=zh-cn --token=tok-2")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kWaitMs));
  EXPECT_EQ(callback_thread, QThread::currentThreadId());
  EXPECT_EQ(languages, QStringList({"en", "zh_cn"}));
  EXPECT_EQ(manager.Record().logintoken, "tok-2");

  ASSERT_TRUE(host->Send("--language=pt-br")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kWaitMs));
  EXPECT_EQ(languages.last(), "pt-br");
}

TEST_F(WindowsHostLink, ABrokenRecordKeepsThePreviousOne) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=ja-jp", "--token=tok-3"})) << host->error().toStdString();
  ShareMapManger manager(Options());
  ASSERT_EQ(manager.LanguageName(), "ja");
  QStringList languages;
  manager.SetLanguageCallback([&](const QString& name) { languages << name; });
  QSignalSpy updates(&manager, &ShareMapManger::RecordUpdated);

  const QByteArray good = EncryptHostRecord(R"({"lan":"ko-kr"})", kKey);
  const struct {
    const char* what;
    QByteArray text;
    const char* warning;
  } cases[] = {
      {"15 bytes", good.left(30), "ReadShareData Decrypt failed! "},
      {"not hexadecimal", "xyz0", "ReadShareData Decrypt failed! "},
      {"empty", "", "ReadShareData Decrypt failed! "},
      {"not a JSON object", EncryptHostRecord("[1,2]", kKey), "ReadShareData Parse failed! "},
  };
  for (const auto& c : cases) {
    const qsizetype warnings_before = Log().count(c.warning);
    ASSERT_TRUE(host->Send("--raw=" + QString::fromLatin1(c.text))) << host->error().toStdString();
    ASSERT_TRUE(updates.wait(kWaitMs)) << c.what;
    EXPECT_EQ(Log().count(c.warning), warnings_before + 1) << c.what;
    EXPECT_EQ(manager.Record().lan, "ja-jp") << c.what;
    EXPECT_EQ(manager.Record().logintoken, "tok-3") << c.what;
    EXPECT_EQ(languages.last(), "ja") << c.what;
  }
  ASSERT_TRUE(host->Send("--language=ko-kr")) << host->error().toStdString();
  ASSERT_TRUE(updates.wait(kWaitMs));
  EXPECT_EQ(languages.last(), "ko");
}

TEST_F(WindowsHostLink, WithoutAHostTheLinkSaysEnglishAndDoesNotWatch) {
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
  EXPECT_EQ(log.count("ReadShareData OpenFileMapping: "), 1);
  EXPECT_EQ(log.count("WatchDataUpdate open failed: OpenEvent: "), 1);
  EXPECT_FALSE(log.contains("WatchDataUpdate ok"));
}

TEST_F(WindowsHostLink, StopEndsTheWatcherEvenWhileItWaitsWithALongSlice) {
  auto host = Simulator();
  ASSERT_TRUE(host->Serve({"--language=en-us"})) << host->error().toStdString();
  ShareMapManger manager(Options(/*wait_slice_ms=*/10 * 60 * 1000));
  ASSERT_TRUE(manager.is_watching());
  int calls = 0;
  manager.SetLanguageCallback([&](const QString&) { ++calls; });
  manager.Stop();  // would hang past the test's time-out if the wait could not be woken
  EXPECT_FALSE(manager.is_watching());

  // Nothing reads the record any more: an update after the stop reaches nobody.
  ASSERT_TRUE(host->Send("--language=de-de")) << host->error().toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager.Record().lan, "en-us");
}

TEST_F(WindowsHostLink, ObjectsOwnedBySomeoneElseAreRefused) {
  const QString user = UserSid();
  ASSERT_TRUE(user.startsWith("S-1-")) << user.toStdString();
  const struct {
    const char* what;
    QString owner;
    bool taken;
  } cases[] = {
      {"this user", user, true},
      {"another user", QStringLiteral("S-1-5-21-1-2-3-1001"), false},
      // What an elevated process gets as its objects' owner, whoever the user is.
      {"the Administrators group", QStringLiteral("BA"), false},
      {"the local system", QStringLiteral("SY"), false},
  };
  qint64 tool_pid = 5'000'000;
  for (const auto& c : cases) {
    const QString mapping_name = HostMappingName(prefix_, host_pid_);
    const QString event_name = HostEventName(++tool_pid);
    PlantedObject mapping = PlantedObject::Mapping(mapping_name, c.owner, 4096);
    PlantedObject event = PlantedObject::Event(event_name, c.owner);
    ASSERT_TRUE(mapping.made() && event.made()) << c.what;
    mapping.Write(EncryptHostRecord(R"({"lan":"de-de"})", kKey) + '\0');

    QByteArray text;
    QString error;
    EXPECT_EQ(ReadSharedText(mapping_name, &text, &error), c.taken) << c.what;
    NamedEvent opened;
    EXPECT_EQ(opened.Open(event_name, &error), c.taken) << c.what;
    EXPECT_EQ(opened.is_open(), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_EQ(error, QStringLiteral("the object belongs to another user")) << c.what;
    }

    auto options = Options();
    options.tool_pid = tool_pid;
    ShareMapManger manager(options);
    EXPECT_EQ(manager.LanguageName(), c.taken ? "de" : "en") << c.what;
    EXPECT_EQ(manager.is_watching(), c.taken) << c.what;
  }
  EXPECT_EQ(Log().count("ReadShareData the object belongs to another user"), 3);
  EXPECT_EQ(Log().count("WatchDataUpdate open failed: the object belongs to another user"), 3);
}

TEST_F(WindowsHostLink, TheTextIsReadUpToItsNulTheMappingsEndOrTheCap) {
  const QString name = QStringLiteral("QuilletTestText");
  const struct {
    const char* what;
    qsizetype mapping_size;
    QByteArray written;
    QByteArray read;
  } cases[] = {
      {"up to the NUL", 4096, QByteArray("abc\0def", 7), "abc"},
      {"no NUL: to the end", 64 * 1024, QByteArray(64 * 1024, 'y'), QByteArray(64 * 1024, 'y')},
      {"no NUL: to the cap", 2 * kMaxSharedTextBytes, QByteArray(2 * kMaxSharedTextBytes, 'x'),
       QByteArray(kMaxSharedTextBytes, 'x')},
  };
  for (const auto& c : cases) {
    PlantedObject mapping = PlantedObject::Mapping(name, UserSid(), c.mapping_size);
    ASSERT_TRUE(mapping.made()) << c.what;
    mapping.Write(c.written);
    QByteArray text;
    QString error;
    ASSERT_TRUE(ReadSharedText(name, &text, &error)) << c.what << ": " << error.toStdString();
    EXPECT_EQ(text, c.read) << c.what;
  }
}

TEST_F(WindowsHostLink, AWakeEndsTheWaitAndIsToldApartFromTheHostsSignal) {
  const QString name = HostEventName(77);
  PlantedObject host = PlantedObject::Event(name, UserSid());
  ASSERT_TRUE(host.made());
  NamedEvent event;
  QString error;
  ASSERT_TRUE(event.Open(name, &error)) << error.toStdString();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kTimedOut);
  ASSERT_TRUE(SetEvent(host.handle()));
  EXPECT_EQ(event.Wait(kWaitMs), NamedEvent::WaitResult::kSignalled);
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kTimedOut);  // one signal, one wait
  // A wake from another thread ends a wait that would last ten minutes.
  std::thread waker([&] { event.Wake(); });
  EXPECT_EQ(event.Wait(10 * 60 * 1000), NamedEvent::WaitResult::kWoken);
  waker.join();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kTimedOut);
  event.Close();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kFailed);
}

// The tool started by the simulator finds the simulator as its parent process and reads the record
// named after it, then follows its update; started by this test instead, its parent is this
// process, which publishes nothing.
TEST_F(WindowsHostLink, TheSimulatorLaunchesTheToolAsItsChild) {
  const QStringList probe{QStringLiteral(QUILLET_HOST_LINK_PROBE), "--prefix=" + prefix_,
                          "--key=" + QString::fromLatin1(kKey)};
  QProcess simulator;
  simulator.start(QStringLiteral(QUILLET_HOST_SIMULATOR),
                  QStringList{"--prefix=" + prefix_, "--key=" + QString::fromLatin1(kKey),
                              "--language=it-it", "--max-seconds=120", "--launch"} +
                      probe);
  ASSERT_TRUE(simulator.waitForStarted(kWaitMs));
  const qint64 simulator_pid = simulator.processId();
  const auto published = test::ReadLineBefore(simulator, QDeadlineTimer(kWaitMs));
  ASSERT_TRUE(published) << simulator.readAllStandardError().toStdString();
  const QString child = QString::fromLatin1(*published).trimmed().section("target-pid=", 1);
  EXPECT_EQ(QString::fromLatin1(*published).trimmed(),
            QStringLiteral("published host-pid=%1 target-pid=%2").arg(simulator_pid).arg(child));
  const auto started = test::ReadLineBefore(simulator, QDeadlineTimer(kWaitMs));
  ASSERT_TRUE(started) << simulator.readAllStandardError().toStdString();
  EXPECT_EQ(
      QString::fromLatin1(*started).trimmed(),
      QStringLiteral("parent=%1 self=%2 language=it watching=1").arg(simulator_pid).arg(child));

  simulator.write("--language=de-de\n");
  QStringList after;
  for (int i = 0; i < 2; ++i) {
    const auto line = test::ReadLineBefore(simulator, QDeadlineTimer(kWaitMs));
    ASSERT_TRUE(line) << simulator.readAllStandardError().toStdString();
    after << QString::fromLatin1(*line).trimmed();
  }
  after.sort();  // the child may say it before the simulator does
  EXPECT_EQ(after, QStringList({"published host-pid=" + QString::number(simulator_pid) +
                                    " target-pid=" + child,
                                "updated language=de"}));
  simulator.closeWriteChannel();
  ASSERT_TRUE(simulator.waitForFinished(kWaitMs));
  EXPECT_EQ(simulator.exitCode(), 0);
  // The objects went with the simulator.
  QByteArray text;
  QString error;
  EXPECT_FALSE(ReadSharedText(HostMappingName(prefix_, simulator_pid), &text, &error));

  QProcess direct;
  direct.start(probe.first(), probe.mid(1));
  ASSERT_TRUE(direct.waitForStarted(kWaitMs));
  const qint64 direct_pid = direct.processId();
  ASSERT_TRUE(direct.waitForFinished(kWaitMs));
  EXPECT_EQ(QString::fromLatin1(direct.readAllStandardOutput()).trimmed(),
            QStringLiteral("parent=%1 self=%2 language=en watching=0")
                .arg(QCoreApplication::applicationPid())
                .arg(direct_pid));
}

}  // namespace
}  // namespace quillet
