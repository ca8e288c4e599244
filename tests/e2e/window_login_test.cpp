// The real window program on a virtual X server, driven like a person would: the serial typed
// into the login page reaches the supplier emulator as one verification followed by one memory
// request, and a second start brings the first window back to the front.
#include "e2e/virtual_display.h"
#include "support/bounded_wait.h"
#include "support/supplier_emulator.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillet::test {
namespace {

constexpr char kWindowName[] = "^MainWindow$";
// The centre of the serial field in window coordinates: the login page lies 68 pixels below the
// window's top, the field at 80,210 with 436 x 48 on it (skin/MainWindow_en.xml).
constexpr int kSerialFieldX = 80 + 436 / 2;
constexpr int kSerialFieldY = 68 + 210 + 48 / 2;

QString ProgramPath() { return QStringLiteral(QUILLET_BINARY); }

// The started program has shown its window once it listens for a second start.
bool WaitForShownWindow(const VirtualDisplay& display) {
  return WaitFor([&] {
    return QFileInfo::exists(display.runtime_dir() + QStringLiteral("/quillet_class.sock"));
  });
}

// Whether window `upper` lies above window `lower` (both shown).
bool Above(const VirtualDisplay& display, const QString& upper, const QString& lower) {
  const QStringList order = display.StackingOrder();
  return order.contains(upper) && order.contains(lower) &&
         order.indexOf(upper) < order.indexOf(lower);
}

QStringList EndpointsOf(const QList<JournalEntry>& journal) {
  QStringList endpoints;
  for (const JournalEntry& entry : journal) endpoints << entry.endpoint;
  return endpoints;
}

TEST(WindowOnVirtualDisplay, TypedSerialAndEnterSendOneVerificationThenOneMemoryRequest) {
  SupplierEmulator::Options options;
  options.serial = QStringLiteral("E2E-SERIAL-4711");
  SupplierEmulator emulator(options);
  ASSERT_TRUE(emulator.started()) << emulator.error().toStdString();

  VirtualDisplay display;
  ASSERT_TRUE(display.StartUnderXvfb(ProgramPath(), {"--api-base-url=" + emulator.base_url()}))
      << display.error().toStdString();
  const std::optional<QString> window = display.WaitForWindow(kWindowName);
  ASSERT_TRUE(window.has_value()) << display.ProgramLog().toStdString();
  ASSERT_TRUE(WaitForShownWindow(display));

  ASSERT_TRUE(display.Xdotool({"mousemove", "--window", *window, QString::number(kSerialFieldX),
                               QString::number(kSerialFieldY), "click", "1"}));
  ASSERT_TRUE(display.Xdotool({"type", "--delay", "20", emulator.serial()}));
  ASSERT_TRUE(display.Xdotool({"key", "Return"}));

  auto memory_requested = [&] { return EndpointsOf(emulator.Journal()).contains("ServerMemory"); };
  ASSERT_TRUE(WaitFor(memory_requested))
      << "endpoints reached: " << EndpointsOf(emulator.Journal()).join(", ").toStdString();
  // Room for a stray second request, which must not come.
  ASSERT_FALSE(WaitFor([&] { return emulator.Journal().size() > 2; }, 1500));

  const QList<JournalEntry> journal = emulator.Journal();
  ASSERT_EQ(EndpointsOf(journal), (QStringList{"TokenVerify", "ServerMemory"}));
  for (const JournalEntry& entry : journal) {
    SCOPED_TRACE(entry.endpoint.toStdString());
    EXPECT_EQ(entry.Header("Token"), emulator.serial());
    EXPECT_EQ(entry.verdict, "ok") << entry.violations.join("\n").toStdString();
    EXPECT_EQ(entry.status, 200);
  }
}

TEST(WindowOnVirtualDisplay, SecondStartBringsTheFirstWindowToTheFrontAndExitsWithZero) {
  VirtualDisplay display;
  ASSERT_TRUE(display.StartUnderXvfb(ProgramPath(), {})) << display.error().toStdString();
  const std::optional<QString> first = display.WaitForWindow(kWindowName);
  ASSERT_TRUE(first.has_value()) << display.ProgramLog().toStdString();
  ASSERT_TRUE(WaitForShownWindow(display));

  // Another program's window, placed over the first and given the focus.
  display.StartClient(
      "xmessage", {"-title", "e2e-other-window", "-geometry", "700x760+0+0", "another program"});
  const std::optional<QString> other = display.WaitForWindow("^e2e-other-window$");
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(display.Xdotool({"windowraise", *other, "windowfocus", "--sync", *other}));
  ASSERT_TRUE(WaitFor([&] { return display.FocusedWindow() == other; }));
  ASSERT_TRUE(Above(display, *other, *first));

  QProcess* second = display.StartClient(display.program_copy(), {});
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);

  EXPECT_TRUE(WaitFor([&] { return Above(display, *first, *other); }))
      << "stacking order from the top: " << display.StackingOrder().join(' ').toStdString();
  EXPECT_TRUE(WaitFor([&] { return display.FocusedWindow() == first; }, 10000))
      << "focused window: " << display.FocusedWindow().value_or("none").toStdString()
      << ", first window: " << first->toStdString();
  EXPECT_TRUE(display.ProgramLog().contains("A second start asked for the window"));
}

}  // namespace
}  // namespace quillet::test
