// Speed of the settings form in the real main window, offscreen: building the catalogue's 119 rows
// and showing the Custom page (layout and one paint), and one keystroke in the search field
// (re-filtering the rows, layout and paint). Targets: under 30 ms and under 5 ms in a release
// build. Runs with its own HOME and XDG folders in a temporary folder, so the user's local settings
// file is not read.
#include "base/app_config.h"
#include "base/ostler_thread.h"
#include "gui/features/settings_form.h"
#include "gui/features/settings_row.h"
#include "gui/main_window.h"
#include "skin/embedded_skin.h"
#include "skin/language_table.h"
#include "skin/skin_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>

namespace quillet {
namespace {

struct Bench {
  std::unique_ptr<MainWindow> window;
  QStackedWidget* config_tab = nullptr;
  QLineEdit* search = nullptr;
  QScrollArea* host = nullptr;
};

std::unique_ptr<Bench> g_bench;

Bench& Window() {
  if (g_bench) return *g_bench;
  g_bench = [] {
    auto made = std::make_unique<Bench>();
    MainWindow::Options options;
    options.base.link_to_host = false;
    made->window = std::make_unique<MainWindow>(options);
    if (!made->window->Create()) std::abort();
    made->window->show();
    // The offscreen screen exposes the window through an event; only then does a paint happen.
    for (int i = 0; i < 10 && !made->window->windowHandle()->isExposed(); ++i)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!made->window->windowHandle()->isExposed()) std::abort();
    made->config_tab = made->window->FindControl<QStackedWidget>(QStringLiteral("config_tab"));
    made->search = made->window->FindControl<QLineEdit>(QStringLiteral("settings_search_edit"));
    made->host = made->window->FindControl<QScrollArea>(QStringLiteral("edit_item_host"));
    if (!made->config_tab || !made->search || !made->host) std::abort();
    // The server page, as after a login.
    made->window->FindControl<QStackedWidget>(QStringLiteral("content_tab"))->setCurrentIndex(1);
    return made;
  }();
  return *g_bench;
}

// Counts the paints of settings rows, to show that a settle really painted them.
class PaintCounter : public QObject {
 public:
  int rows_painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && qobject_cast<SettingsRow*>(watched)) ++rows_painted;
    return false;
  }
};

PaintCounter* Painted() {
  static PaintCounter* counter = [] {
    auto* made = new PaintCounter;
    QCoreApplication::instance()->installEventFilter(made);
    return made;
  }();
  return counter;
}

// Lays out and paints what changed (only the dirty region), as the event loop does before the
// next frame.
void Settle(QWidget*) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void BuildAndShowCustomForm(benchmark::State& state) {
  Bench& bench = Window();
  Painted()->rows_painted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The first build finds an empty host: the last rows go before the clock runs.
    bench.config_tab->setCurrentIndex(0);
    delete bench.host->takeWidget();
    QCoreApplication::sendPostedEvents();
    Settle(bench.window.get());
    state.ResumeTiming();
    bench.window->InitEditItemsUI();
    bench.config_tab->setCurrentIndex(SettingsForm::kCustomPage);
    Settle(bench.window.get());
  }
  state.counters["rows"] = static_cast<double>(bench.window->settings_form()->rows().size());
  state.counters["rows_painted"] =
      benchmark::Counter(Painted()->rows_painted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BuildAndShowCustomForm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void SearchKeystroke(benchmark::State& state) {
  Bench& bench = Window();
  if (!bench.window->settings_form()->built()) bench.window->InitEditItemsUI();
  bench.config_tab->setCurrentIndex(SettingsForm::kCustomPage);
  Settle(bench.window.get());
  // Typing "rate" and deleting it again: each step is one keystroke's re-filter.
  const QStringList steps = {"r", "ra", "rat", "rate", "rat", "ra", "r", ""};
  qsizetype step = 0;
  Painted()->rows_painted = 0;
  for (auto _ : state) {
    bench.search->setText(steps[step]);
    Settle(bench.window.get());
    step = (step + 1) % steps.size();
  }
  state.counters["rows_painted"] =
      benchmark::Counter(Painted()->rows_painted, benchmark::Counter::kAvgIterations);
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace quillet

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quillet::SetSkinArchive(quillet::EmbeddedSkinArchive());
  quillet::CurrentLanguage().SetName(QStringLiteral("en"));
  new quillet::OstlerThreadImpl(quillet::OstlerThread::UI, QThread::currentThread());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  quillet::g_bench.reset();  // the window goes before the application
  return 0;
}
