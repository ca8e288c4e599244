// Where the instance lock and wake socket go, as another local user would try to steer it: only a
// runtime folder that this user alone can enter is used, otherwise a private folder in the state
// folder; a planted folder or link there is refused.
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace quillet {
namespace {

constexpr uid_t kOtherUser = 65534;  // "nobody"

// Reads the path itself with lstat, so a symbolic link shows as a link and not as its target, and
// keeps the type and permission bits; a missing path gives 0, which fails any comparison with
// S_IFDIR | 0700.
mode_t ModeOf(const QString& path) {
  struct stat meta {};
  return ::lstat(QFile::encodeName(path).constData(), &meta) == 0 ? meta.st_mode & (S_IFMT | 07777)
                                                                  : 0;
}

// Each test gets fresh folders under a temporary root; the two XDG variables are saved first and
// restored afterwards, so cases that unset or overwrite them do not leak into other tests.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    runtime_ = root_.filePath("runtime");
    state_ = root_.filePath("state");
    saved_runtime_ = qgetenv("XDG_RUNTIME_DIR");
    saved_state_ = qgetenv("XDG_STATE_HOME");
    Fresh();
  }
  // An owner-only runtime folder and no state folder yet, both named in the environment.
  void Fresh() {
    QDir(runtime_).removeRecursively();
    QDir(state_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(runtime_));
    // mkpath's mode depends on the umask, so the owner-only baseline is set explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime_).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_));
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", saved_runtime_);
    qputenv("XDG_STATE_HOME", saved_state_);
  }
  // What RuntimeDirectory is expected to return whenever the runtime folder is refused.
  QString fallback() const { return state_ + "/quillet/run"; }

  QTemporaryDir root_;
  QString runtime_;
  QString state_;
  QByteArray saved_runtime_;
  QByteArray saved_state_;
};

TEST_F(RuntimeFolder, OnlyARuntimeFolderOfThisUserAloneIsUsed) {
  struct Case {
    const char* what;
    std::function<void(const QString& runtime)> arrange;
    bool runtime_used;
  };
  // Only root can hand the folder to another user; otherwise that case's chown is skipped, the
  // folder stays ours, and the runtime folder is expected to be used.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {"owner-only runtime folder", [](const QString&) {}, true},
      {"runtime folder others can enter",
       [](const QString& runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0755); },
       false},
      {"runtime folder others can write",
       [](const QString& runtime) { ::chmod(QFile::encodeName(runtime).constData(), 0733); },
       false},
      {"runtime folder of another user",
       [root](const QString& runtime) {
         if (root) ::chown(QFile::encodeName(runtime).constData(), kOtherUser, kOtherUser);
       },
       !root},
      {"no runtime folder", [](const QString&) { qunsetenv("XDG_RUNTIME_DIR"); }, false},
      {"relative runtime folder", [](const QString&) { qputenv("XDG_RUNTIME_DIR", "run"); }, false},
      {"missing runtime folder", [](const QString& runtime) { QDir(runtime).removeRecursively(); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each arrange changes the mode, the owner or the environment, and an earlier case may have
    // made the fallback, so every case starts from the same state.
    Fresh();
    c.arrange(runtime_);
    EXPECT_EQ(RuntimeDirectory(), c.runtime_used ? runtime_ : fallback());
    if (!c.runtime_used) {
      // The fallback must be a real owner-only directory, not a link.
      EXPECT_EQ(ModeOf(fallback()), S_IFDIR | 0700);
    }
  }
}

TEST_F(RuntimeFolder, APlantedFallbackIsRefusedAndNothingIsMadeThere) {
  qunsetenv("XDG_RUNTIME_DIR");
  const QString elsewhere = root_.filePath("planted");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  ASSERT_TRUE(QDir().mkpath(state_ + "/quillet"));
  // A link in the fallback's place must make RuntimeDirectory return an empty string and leave the
  // link's target untouched.
  ASSERT_TRUE(QFile::link(elsewhere, fallback()));
  EXPECT_EQ(RuntimeDirectory(), QString());
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

}  // namespace
}  // namespace quillet
