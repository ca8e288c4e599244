/*
 * Shared setup for host-link tests. Each test gets a temporary folder with its own log file and a
 * random salt, from which it derives a unique mapping prefix and host and tool process ids.
 * Helpers build ShareMapManger options and a HostSimulator from those same values, so the manager
 * and the simulator meet on the same names. EncryptWithoutPadding turns raw blocks into the hex
 * ciphertext produced with the record key. TearDown removes leftover POSIX shared memory and
 * semaphore objects and shuts logging down.
 */
#include "support/host_link_fixture.h"

#include "base/logging.h"
#include "platform/host_link/host_link_names.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <crypto++/aes.h>
#include <crypto++/filters.h>
#include <crypto++/hex.h>
#include <crypto++/modes.h>

#ifndef _WIN32
#include <semaphore.h>
#include <sys/mman.h>
#endif

#include <string>

namespace quillet::test {

namespace {
// One QCoreApplication per test program, created on first use; argc and argv are static because Qt
// requires them to stay valid for the application's lifetime.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "host_link_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}
}  // namespace

QByteArray EncryptWithoutPadding(const QByteArray& blocks) {
  // AES in ECB mode with a 16-byte key; without padding, the input length must be a whole number
  // of 16-byte blocks.
  CryptoPP::ECB_Mode<CryptoPP::AES>::Encryption encryption(
      reinterpret_cast<const CryptoPP::byte*>(kHostRecordKey.constData()), 16);
  std::string out;
  // The HexEncoder's false argument gives lowercase hex output.
  CryptoPP::StringSource source(
      reinterpret_cast<const CryptoPP::byte*>(blocks.constData()),
      static_cast<size_t>(blocks.size()), true,
      new CryptoPP::StreamTransformationFilter(
          encryption, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false),
          CryptoPP::BlockPaddingSchemeDef::NO_PADDING));
  return QByteArray::fromStdString(out);
}

void HostLinkTest::SetUp() {
  EnsureApplication();
  ASSERT_TRUE(dir_.isValid());
  log_path_ = dir_.filePath(QStringLiteral("uitool.log"));
  // InitLogging returns the path it actually logs to; the equality check ensures that Log() reads
  // this test's file.
  ASSERT_EQ(InitLogging(log_path_, QString()), log_path_);
  // Salt is below 1000000, so host ids (3000000 to 3999999) and tool ids (4000000 to 4999999)
  // never overlap; for example, salt 42 gives "QuilletTest42", host 3000042 and tool 4000042.
  const quint32 salt = QRandomGenerator::global()->bounded(1000000u);
  prefix_ = QStringLiteral("QuilletTest%1").arg(salt);
  host_pid_ = 3000000 + salt;
  tool_pid_ = 4000000 + salt;
}

void HostLinkTest::TearDown() {
#ifndef _WIN32
  // A simulator that had to be killed leaves its objects behind (on Windows they go with it).
  shm_unlink(PosixObjectName(HostMappingName(prefix_, host_pid_)).constData());
  sem_unlink(PosixObjectName(HostEventName(tool_pid_)).constData());
#endif
  ShutdownLogging();
}

// Copies the test's prefix, key and ids, so the manager uses the same names as Simulator().
ShareMapManger::Options HostLinkTest::Options(int wait_slice_ms) const {
  ShareMapManger::Options options;
  options.mapping_prefix = prefix_;
  options.record_key = kHostRecordKey;
  options.host_pid = host_pid_;
  options.tool_pid = tool_pid_;
  options.wait_slice_ms = wait_slice_ms;
  return options;
}

std::unique_ptr<HostSimulator> HostLinkTest::Simulator() const {
  return std::make_unique<HostSimulator>(QStringLiteral(QUILLET_HOST_SIMULATOR), prefix_,
                                         kHostRecordKey, host_pid_, tool_pid_);
}

QByteArray HostLinkTest::Log() const {
  QFile file(log_path_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace quillet::test
