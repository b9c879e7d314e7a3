// Writes the program's icon as PNG files for the desktop: make_icons DIR
// writes DIR/16x16/apps/azledit.png and DIR/32x32/apps/azledit.png.
#include <QDir>
#include <cstdio>

#include "windows/qt/pictures.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons DIR\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int size : {16, 32}) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    if (!QDir().mkpath(dir) ||
        !azl::ui::iconImage(size).save(dir + QStringLiteral("/azledit.png"))) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
