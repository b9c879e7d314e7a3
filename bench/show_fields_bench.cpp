// Times, in the real main window, "ALL" selecting every table, and "SHOW
// FIELDS" with every table selected, from the button press until the listing
// is painted.
//
//   show_fields_bench [DATABASE] [RUNS]
//
// DATABASE defaults to tests/data/generated/scale-2000x40-jet4.mdb (2,000
// tables, 40,000 text and memo fields). The file is copied first: the
// window opens it writable, as the program does. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise. Targets (medians): "ALL"
// at most 50 ms, "SHOW FIELDS" at most 100 ms.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "dbengine/engine.h"
#include "windows/qt/listing_view.h"
#include "windows/qt/vetra_window.h"

namespace fs = std::filesystem;

int main(int argc, char* argv[]) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path original =
      argc > 1 ? fs::path(argv[1])
               : fs::path(AZL_TEST_DATA_DIR) / "generated" / "scale-2000x40-jet4.mdb";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  const fs::path dir = fs::temp_directory_path() / ("azl-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / original.filename();
  fs::copy_file(original, copy, fs::copy_options::overwrite_existing);

  int status = 0;
  {
    azl::ui::VetraWindow window(azl::NewJetEngine());
    const QString path = QString::fromStdString(copy.string());
    window.fileDialog().setChooser(
        [path](QWidget*, const azl::ui::FileChoice&) { return std::optional(path); });
    window.messageBox().setShower([&status](QWidget*, const QString& text, const QString&) {
      std::fprintf(stderr, "show_fields_bench: the window says: %s\n", qPrintable(text));
      status = 1;
    });
    window.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    window.findChild<QAction*>(QStringLiteral("OpenDb"))->trigger();
    std::printf("open: %lld ms\n", static_cast<long long>(clock.elapsed()));

    auto* all = window.findChild<QPushButton*>(QStringLiteral("AllBtn"));
    auto* show = window.findChild<QPushButton*>(QStringLiteral("ShoBtn"));
    auto* listing = window.findChild<azl::ui::ListingEdit*>(QStringLiteral("Rtb1"));
    std::vector<double> allTimes, allCpu;
    std::vector<double> showTimes, showCpu;
    auto since = [&clock] { return static_cast<double>(clock.nsecsElapsed()) / 1e6; };
    // This thread's processor time: on a machine shared with other work the
    // wall time also counts the waits for a core, which this does not.
    auto cpuMs = [] {
      timespec now{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    double cpuStart = 0;
    int lines = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
      // "ALL" selecting every table (the press after it, which clears them
      // again for the next run, is not timed).
      cpuStart = cpuMs();
      clock.restart();
      all->click();
      QApplication::processEvents();
      allTimes.push_back(since());
      allCpu.push_back(cpuMs() - cpuStart);

      cpuStart = cpuMs();
      clock.restart();
      show->click();
      listing->viewport()->repaint();  // painted, not only laid out
      QApplication::processEvents();
      showTimes.push_back(since());
      showCpu.push_back(cpuMs() - cpuStart);
      lines = listing->lineCount() - 1;
      all->click();
      QApplication::processEvents();
    }
    auto report = [](const char* what, std::vector<double> times, double target) {
      if (times.empty()) return;
      std::sort(times.begin(), times.end());
      std::printf("%s: %zu runs, best %.1f ms, median %.1f ms, worst %.1f ms (target <= %.0f ms)\n",
                  what, times.size(), times.front(), times[times.size() / 2], times.back(),
                  target);
    };
    report("all, wall", allTimes, 50);
    report("all, cpu", allCpu, 50);
    report("show fields, wall", showTimes, 100);
    report("show fields, cpu", showCpu, 100);
    std::printf("listing: %d lines\n", lines);
  }
  fs::remove_all(dir);
  return status;
}
