// The host link's Windows side, as a Windows program under Wine (each test case in a Wine prefix of
// its own): objects owned by someone else refused, the text read out of a mapping up to its limits,
// the event's wait and its wake, and the real host-simulator.exe starting the tool as its child,
// which finds it as its parent process. ShareMapManger against the simulator on every system:
// tests/platform/host_link_manager_test.cpp, built into this program too.
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_objects.h"
#include "platform/host_link/host_record_cipher.h"
#include "platform/host_link/share_map_manager.h"
#include "support/host_link_fixture.h"
#include "support/process_line.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quillet {
namespace {

const QByteArray kKey = test::kHostRecordKey;
constexpr int kWaitMs = test::kHostLinkWaitMs;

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

class WindowsHostLink : public test::HostLinkTest {};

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
