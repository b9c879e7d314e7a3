// Program start. Placeholder window until the real windows land.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Allow/Dissallow Zero length fields in Access Tables");
  window.show();
  return app.exec();
}
