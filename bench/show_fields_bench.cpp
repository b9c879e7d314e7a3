// Times "SHOW FIELDS" in the real main window with every table selected,
// from the button press until the listing is painted.
//
//   show_fields_bench [DATABASE] [RUNS]
//
// DATABASE defaults to tests/data/generated/scale-2000x40-jet4.mdb (2,000
// tables, about 53,000 text and memo fields). The file is copied first: the
// window opens it writable, as the program does. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise. Target: under 0.5 s.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "dbengine/engine.h"
#include "windows/listing_view.h"
#include "windows/vetra_window.h"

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
    clock.restart();
    window.findChild<QPushButton*>(QStringLiteral("AllBtn"))->click();
    std::printf("all: %lld ms\n", static_cast<long long>(clock.elapsed()));

    auto* show = window.findChild<QPushButton*>(QStringLiteral("ShoBtn"));
    auto* listing = window.findChild<azl::ui::ListingEdit*>(QStringLiteral("Rtb1"));
    std::vector<double> times;
    for (int run = 0; run < runs && status == 0; ++run) {
      clock.restart();
      show->click();
      listing->viewport()->repaint();  // painted, not only laid out
      QApplication::processEvents();
      times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    if (!times.empty()) {
      std::sort(times.begin(), times.end());
      std::printf("show fields: %d lines, %zu runs, best %.1f ms, median %.1f ms, worst %.1f ms"
                  " (target < 500 ms)\n",
                  listing->lineCount() - 1, times.size(), times.front(),
                  times[times.size() / 2], times.back());
    }
  }
  fs::remove_all(dir);
  return status;
}
