// The host link's shared objects as another local user or a shrinking host would present them:
// objects of another user are refused, and a record that shrinks while it is read never crashes
// the reader.
#include "platform/host_link/posix_shared_text.h"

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
    name_ = "/quillet_test_" + QByteArray::number(static_cast<qint64>(::getpid())) + "_" +
            QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    shm_unlink(name_.constData());
    sem_unlink(name_.constData());
  }

  // A shared-memory object holding `text`; its descriptor stays open for the test.
  int Publish(const QByteArray& text) {
    const int fd = shm_open(name_.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, text.size()), 0);
    EXPECT_EQ(pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0), text.size());
    return fd;
  }

  QByteArray name_;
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

  sem_t* created = sem_open(name_.constData(), O_CREAT | O_EXCL, 0600, 0);
  ASSERT_NE(created, SEM_FAILED);
  sem_close(created);
  NamedSemaphore own;
  ASSERT_TRUE(own.Open(name_, &error)) << error.toStdString();
  own.Close();
  const QByteArray file = "/dev/shm/sem." + name_.mid(1);
  ASSERT_EQ(chown(file.constData(), kOtherUser, kOtherUser), 0);
  NamedSemaphore foreign;
  EXPECT_FALSE(foreign.Open(name_, &error));
  EXPECT_FALSE(foreign.is_open());
  EXPECT_TRUE(error.contains("another user")) << error.toStdString();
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
