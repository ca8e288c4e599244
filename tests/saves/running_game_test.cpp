// The warning that the game or a local dedicated server is running, over process tables written
// here as folder trees shaped like /proc: numbered folders with "cmdline" (NUL-separated
// arguments) and "comm" (the kernel's short name, at most 15 characters).
#include <QDir>

#include <gtest/gtest.h>

#include <vector>

#include "platform/running_programs.h"
#include "saves/file_tree.h"
#include "saves/save_check.h"

namespace quillet {
namespace {

using testing::FileTree;

struct Process {
  const char* pid;
  QByteArray cmdline;
  QByteArray comm;
};

struct RunningCase {
  const char* label;
  std::vector<Process> processes;
  QStringList found;
};

class RunningGameTest : public ::testing::TestWithParam<RunningCase> {};

TEST_P(RunningGameTest, FindsTheGameAndTheServerByName) {
  FileTree proc;
  proc.Write(QStringLiteral("self/comm"), "quillet-cli\n");  // not a process number: passed over
  proc.Write(QStringLiteral("meminfo"), "MemTotal: 1 kB\n");
  for (const Process& process : GetParam().processes) {
    const QString folder = QString::fromLatin1(process.pid);
    if (!process.cmdline.isNull()) proc.Write(folder + QStringLiteral("/cmdline"), process.cmdline);
    if (!process.comm.isNull()) proc.Write(folder + QStringLiteral("/comm"), process.comm);
    proc.MakeDir(folder);
  }
  const QStringList names{QString::fromLatin1(kGameClientProgram),
                          QString::fromLatin1(kLocalServerProgram)};
  EXPECT_EQ(FindRunningPrograms(names, proc.Path()), GetParam().found);
  const QStringList warnings = RunningGameWarnings(proc.Path());
  ASSERT_EQ(warnings.size(), GetParam().found.size());
  for (qsizetype i = 0; i < warnings.size(); ++i) {
    EXPECT_TRUE(warnings[i].contains(GetParam().found[i])) << warnings[i].toStdString();
    EXPECT_TRUE(warnings[i].contains(QStringLiteral("while it is packed")));
  }
}

const QByteArray kProtonGame(
    "Z:\\home\\u\\.local\\share\\Steam\\steamapps\\common\\Palworld\\Pal\\Binaries\\Win64\\"
    "Palworld-Win64-Shipping.exe\0-useperfthreads\0",
    118);

INSTANTIATE_TEST_SUITE_P(
    Tables, RunningGameTest,
    ::testing::Values(
        RunningCase{"Nothing", {{"1", QByteArray("/sbin/init\0", 11), "systemd\n"}}, {}},
        RunningCase{"GameUnderProton",
                    {{"1", QByteArray("/sbin/init\0", 11), "systemd\n"},
                     {"4242", kProtonGame, "Palworld-Win64-\n"}},
                    {QString::fromLatin1(kGameClientProgram)}},
        RunningCase{"ServerByItsPath",
                    {{"77",
                      QByteArray("/home/u/PalServer/Pal/Binaries/Linux/PalServer-Linux-Shipping\0"
                                 "Pal\0-port=8211\0",
                                 77),
                      "PalServer-Linux\n"}},
                    {QString::fromLatin1(kLocalServerProgram)}},
        // A process whose command line cannot be read (another user's) is known by its short name.
        RunningCase{"ServerByShortNameOnly",
                    {{"78", QByteArray(), "PalServer-Linux\n"}},
                    {QString::fromLatin1(kLocalServerProgram)}},
        RunningCase{
            "Both",
            {{"10", QByteArray("/x/PalServer-Linux-Shipping\0", 28), QByteArray()},
             {"11", kProtonGame, QByteArray()}},
            {QString::fromLatin1(kGameClientProgram), QString::fromLatin1(kLocalServerProgram)}},
        // Names that only contain the programs' names are other programs.
        RunningCase{
            "LookAlikes",
            {{"20", QByteArray("grep\0Palworld-Win64-Shipping.exe\0", 33), "grep\n"},
             {"21", QByteArray("/x/PalServer.sh\0", 16), "PalServer.sh\n"},
             {"22", QByteArray("/x/Palworld-Win64-Shipping.exe.bak\0", 35), "backup-tool\n"}},
            {}}),
    [](const ::testing::TestParamInfo<RunningCase>& param_info) { return param_info.param.label; });

}  // namespace
}  // namespace quillet
