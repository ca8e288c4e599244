// The host link's shared objects as another local user or a shrinking host would present them:
// objects of another user are refused, and a record that shrinks while it is read never crashes
// the reader.
#include "platform/host_link/host_link_names.h"
#include "platform/host_link/host_objects.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace quillet {
namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody"

class SharedObject : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "quillet_test_" + QString::number(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    posix_name_ = PosixObjectName(name_);
  }
  void TearDown() override {
    shm_unlink(posix_name_.constData());
    sem_unlink(posix_name_.constData());
  }

  // A shared-memory object holding `text`; its descriptor stays open for the test.
  int Publish(const QByteArray& text) {
    const int fd = shm_open(posix_name_.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, text.size()), 0);
    EXPECT_EQ(pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0), text.size());
    return fd;
  }

  QString name_;  // the host's name
  QByteArray posix_name_;
};

TEST_F(SharedObject, ObjectsOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving an object to another user needs root";
  const int fd = Publish("planted record");
  QByteArray text = "before";
  QString error;
  ASSERT_TRUE(ReadSharedText(name_, &text, &error)) << error.toStdString();
  EXPECT_EQ(text, "planted record");

  ASSERT_EQ(fchown(fd, kOtherUser, kOtherUser), 0);
  text = "before";
  EXPECT_FALSE(ReadSharedText(name_, &text, &error));
  EXPECT_TRUE(error.contains("another user")) << error.toStdString();
  EXPECT_EQ(text, "before");
  close(fd);

  sem_t* created = sem_open(posix_name_.constData(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(created, SEM_FAILED);
  sem_close(created);
  NamedEvent own;
  ASSERT_TRUE(own.Open(name_, &error)) << error.toStdString();
  own.Close();
  const QByteArray file = "/dev/shm/sem." + posix_name_.mid(1);
  ASSERT_EQ(chown(file.constData(), kOtherUser, kOtherUser), 0);
  NamedEvent foreign;
  EXPECT_FALSE(foreign.Open(name_, &error));
  EXPECT_FALSE(foreign.is_open());
  EXPECT_TRUE(error.contains("another user")) << error.toStdString();
}

TEST_F(SharedObject, AWakeEndsTheWaitAndIsToldApartFromTheHostsSignal) {
  sem_t* host = sem_open(posix_name_.constData(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(host, SEM_FAILED);
  NamedEvent event;
  QString error;
  ASSERT_TRUE(event.Open(name_, &error)) << error.toStdString();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kTimedOut);
  ASSERT_EQ(sem_post(host), 0);
  EXPECT_EQ(event.Wait(10000), NamedEvent::WaitResult::kSignalled);
  // A wake from another thread ends a wait that would last ten minutes.
  std::thread waker([&] { event.Wake(); });
  EXPECT_EQ(event.Wait(10 * 60 * 1000), NamedEvent::WaitResult::kWoken);
  waker.join();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kTimedOut);
  event.Close();
  EXPECT_EQ(event.Wait(0), NamedEvent::WaitResult::kFailed);
  sem_close(host);
}

TEST_F(SharedObject, ARecordThatShrinksWhileReadIsNeverReadPastItsEnd) {
  constexpr qsizetype kSize = 256 * 1024;
  const int fd = Publish(QByteArray(kSize, 'a'));
  std::atomic<bool> stop{false};
  // The host shrinking and growing the object as fast as it can (growth adds NUL bytes).
  std::thread host([&] {
    for (int round = 0; !stop.load(); ++round) EXPECT_EQ(ftruncate(fd, round % 2 ? 0 : kSize), 0);
  });
  for (int read = 0; read < 2000; ++read) {
    QByteArray text;
    QString error;
    ASSERT_TRUE(ReadSharedText(name_, &text, &error)) << error.toStdString();
    ASSERT_LE(text.size(), kSize);
    ASSERT_EQ(text.count('a'), text.size());
  }
  stop.store(true);
  host.join();
  close(fd);
}

TEST_F(SharedObject, AnEndlessRecordIsReadUpToTheCap) {
  const int fd = Publish(QByteArray(kMaxSharedTextBytes + 4096, 'x'));
  QByteArray text;
  QString error;
  ASSERT_TRUE(ReadSharedText(name_, &text, &error)) << error.toStdString();
  EXPECT_EQ(text.size(), kMaxSharedTextBytes);
  close(fd);
}

}  // namespace
}  // namespace quillet
