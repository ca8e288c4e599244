// The fixture of the host-link tests on every system: a QCoreApplication, a log of the test's own,
// names no other run uses (a fresh prefix and made-up process ids), the ShareMapManger options that
// point at them and the real host simulator (support/host_simulator.h) publishing under them.
// Also a record whose padding is wrong, which the simulator cannot make.
//
//   TEST_F(HostLinkTest, Something) {
//     auto host = Simulator();
//     ASSERT_TRUE(host->Serve({"--language=en-us"})) << host->error().toStdString();
//     ShareMapManger manager(Options());
//     QSignalSpy updates(&manager, &ShareMapManger::RecordUpdated);
//     ASSERT_TRUE(host->Send("--language=fr-fr")) << host->error().toStdString();
//     ASSERT_TRUE(updates.wait(kHostLinkWaitMs));
//     EXPECT_TRUE(Log().contains("WatchDataUpdate ok"));
//   }
#pragma once

#include "platform/host_link/share_map_manager.h"
#include "support/host_simulator.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillet::test {

inline const QByteArray kHostRecordKey = "0f1e2d3c4b5a6978";
// Wine may take seconds to start a program or deliver an event.
constexpr int kHostLinkWaitMs = 30000;

// Raw AES-128-ECB of `blocks` (a whole number of 16-byte blocks) under kHostRecordKey, with no
// padding, as hex.
QByteArray EncryptWithoutPadding(const QByteArray& blocks);

class HostLinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host and the tool are the made-up ids; the watch thread waits `wait_slice_ms` at a time.
  ShareMapManger::Options Options(int wait_slice_ms = 250) const;
  // A host simulator (not started yet) publishing for those ids.
  std::unique_ptr<HostSimulator> Simulator() const;
  // What the test logged so far.
  QByteArray Log() const;

  QTemporaryDir dir_;
  QString log_path_;
  QString prefix_;
  qint64 host_pid_ = 0;
  qint64 tool_pid_ = 0;
};

}  // namespace quillet::test
