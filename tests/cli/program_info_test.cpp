// Both programs as real processes: --version prints the product's name and the build's version,
// and --help lists every command of the command table and the switches in two columns that fit a
// terminal 80 characters wide. Neither needs a display, a serial or the supplier.
#include "base/product_info.h"
#include "cli/command_table.h"
#include "support/cli_run.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::CliEnvironment;
using test::CliRun;
using test::RunCli;

struct Program {
  const char* name;
  QString path;
  QString version_line;
};

QList<Program> Programs() {
  const QString version = QString::fromLatin1(ProductVersion());
  return {
      {"window", QStringLiteral(QUILLET_BINARY), QStringLiteral("quillet ") + version},
      {"cli", QStringLiteral(QUILLET_CLI_PATH), QStringLiteral("quillet-cli (quillet) ") + version},
  };
}

CliRun RunProgram(const QString& program, const QStringList& arguments) {
  static QTemporaryDir home;
  QProcessEnvironment environment = CliEnvironment(home.path(), QString());
  // No display: both answers come before any window would be made.
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  return RunCli(program, arguments, environment);
}

// The rows of each section ("Commands:", "Switches:") of a help text: each row's term, and the
// column its description starts at (-1 when the row has none yet). Checks the layout on the way.
struct HelpLayout {
  QStringList terms;
  QHash<QString, QStringList> section_terms;  // by section heading ("Commands:")
  QList<int> columns;
  QStringList problems;
};

HelpLayout ReadHelp(const QString& text) {
  HelpLayout layout;
  bool in_section = false;
  QString section;
  int pending = -1;  // index of a term that stands on a line of its own
  const QStringList lines = text.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.size() > 80) layout.problems << "longer than 80: " + line;
    if (line.endsWith(' ')) layout.problems << "trailing space: " + line;
    if (line.endsWith(':') && !line.startsWith(' ')) {
      in_section = true;
      section = line;
      continue;
    }
    if (line.isEmpty()) {
      in_section = false;
      continue;
    }
    if (!in_section) continue;
    static const QRegularExpression row(QStringLiteral("^  (\\S(?:.*?\\S)?)(?:  +)(\\S.*)$"));
    static const QRegularExpression term_only(QStringLiteral("^  (\\S.*\\S|\\S)$"));
    static const QRegularExpression continuation(QStringLiteral("^( {3,})\\S"));
    const QRegularExpressionMatch more = continuation.match(line);
    if (more.hasMatch()) {
      const int column = static_cast<int>(more.capturedLength(1));
      if (pending >= 0) {
        layout.columns[pending] = column;
        pending = -1;
      } else if (layout.columns.isEmpty() || layout.columns.last() != column) {
        layout.problems << "continuation off the column: " + line;
      }
      continue;
    }
    const QRegularExpressionMatch full = row.match(line);
    if (full.hasMatch() && pending < 0) {
      layout.terms << full.captured(1);
      layout.section_terms[section] << full.captured(1);
      layout.columns << static_cast<int>(full.capturedStart(2));
      continue;
    }
    const QRegularExpressionMatch alone = term_only.match(line);
    if (alone.hasMatch() && pending < 0) {
      layout.terms << alone.captured(1);
      layout.section_terms[section] << alone.captured(1);
      layout.columns << -1;
      pending = static_cast<int>(layout.terms.size() - 1);
      continue;
    }
    layout.problems << "not a help row: " + line;
  }
  if (pending >= 0) layout.problems << "no description for " + layout.terms[pending];
  return layout;
}

TEST(ProgramInfo, VersionPrintsTheProductNameAndTheBuildsVersion) {
  ASSERT_EQ(QString::fromLatin1(ProductVersion()), QStringLiteral("2.13.0"));
  for (const Program& program : Programs()) {
    SCOPED_TRACE(program.name);
    const CliRun run = RunProgram(program.path, {QStringLiteral("--version")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, program.version_line + '\n');
    EXPECT_EQ(run.err, QString());
  }
}

// Every command of the table, as the help shows it: "GROUP VERB ARGUMENTS".
QStringList CommandTerms() {
  QStringList terms;
  for (const cli::CliCommand& command : cli::CommandTable()) {
    QStringList words;
    if (command.group[0] != '\0') words << QString::fromLatin1(command.group);
    words << QString::fromLatin1(command.verb);
    if (command.arguments[0] != '\0') words << QString::fromLatin1(command.arguments);
    terms << words.join(' ');
  }
  return terms;
}

TEST(ProgramInfo, HelpListsEveryRowInOneColumnWithinEightyCharacters) {
  const QStringList shared_switches = {"--api-base-url=URL", "--enable-test-environment",
                                       "--enable-http-proxy=ADDR", "--config=FILE"};
  const QStringList information_switches = {"--help", "--version"};
  struct Expected {
    const char* name;
    QString path;
    QStringList commands;  // the "Commands:" rows, in this order
    QStringList switches;  // rows the "Switches:" section holds, among others
  };
  const Expected programs[] = {
      {"window", QStringLiteral(QUILLET_BINARY), {}, shared_switches + information_switches},
      {"cli", QStringLiteral(QUILLET_CLI_PATH), CommandTerms(),
       shared_switches + QStringList{"--yes", "--json", "--auto", "--index=N"} +
           information_switches},
  };
  ASSERT_GE(programs[1].commands.size(), 15);
  for (const Expected& program : programs) {
    SCOPED_TRACE(program.name);
    const CliRun run = RunProgram(program.path, {QStringLiteral("--help")});
    EXPECT_EQ(run.exit_code, 0) << run.err.toStdString();
    const HelpLayout layout = ReadHelp(run.out);
    EXPECT_TRUE(layout.problems.isEmpty()) << layout.problems.join('\n').toStdString();
    EXPECT_EQ(layout.section_terms.value("Commands:"), program.commands) << run.out.toStdString();
    const QStringList switches = layout.section_terms.value("Switches:");
    for (const QString& name : program.switches)
      EXPECT_TRUE(switches.contains(name)) << name.toStdString() << "\n" << run.out.toStdString();
    for (qsizetype i = 0; i < layout.columns.size(); ++i)
      EXPECT_EQ(layout.columns[i], layout.columns.first()) << layout.terms[i].toStdString();
  }
}

// Passwords stay out of the argument list: the help and the manual page give the "-" form.
TEST(ProgramInfo, HelpAndManualPageTellHowToGiveAPasswordUnseen) {
  const CliRun run = RunProgram(QStringLiteral(QUILLET_CLI_PATH), {QStringLiteral("--help")});
  ASSERT_EQ(run.exit_code, 0);
  const QString help = run.out.simplified();
  EXPECT_TRUE(help.contains(QStringLiteral(
      "Passwords: --set AdminPassword=- (or ServerPassword=-) reads the value from a prompt that "
      "does not echo, or from standard input when that is not a terminal.")))
      << run.out.toStdString();
  QFile man(QStringLiteral(QUILLET_CLI_MAN));
  ASSERT_TRUE(man.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(man.readAll());
  EXPECT_TRUE(
      page.contains(QStringLiteral("For a password, give\n.B \\-\\-set AdminPassword=\\-\n")))
      << page.toStdString();
  EXPECT_TRUE(page.contains(
      QStringLiteral("quillet\\-cli config push \\-\\-custom \\-\\-set AdminPassword=\\-\n")));
}

TEST(ProgramInfo, TheLayoutReaderCatchesRunTogetherAndMisalignedRows) {
  const struct {
    const char* name;
    QString text;
  } broken[] = {
      {"run together", "Commands:\n  saves pack FOLDER [-o FILE]pack a folder\n  list    list\n"},
      {"off column", "Switches:\n  --yes     do not ask\n  --json   print\n"},
      {"too long", "Switches:\n  --yes     " + QString(80, 'x') + "\n"},
  };
  for (const auto& c : broken) {
    SCOPED_TRACE(c.name);
    const HelpLayout layout = ReadHelp(c.text);
    bool aligned = layout.problems.isEmpty();
    for (int column : layout.columns) aligned = aligned && column == layout.columns.first();
    EXPECT_FALSE(aligned);
  }
}

}  // namespace
}  // namespace quillet
