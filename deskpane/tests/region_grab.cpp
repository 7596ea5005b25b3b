// Writes a picture of one part of the X screen named by DISPLAY to a PNG file:
// region_grab FILE X Y WIDTH HEIGHT. The demo takes the status window with its frame this way,
// so that nothing else of the screen shows in its picture.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    numbers[i] = QString::fromLocal8Bit(argv[i + 2]).toInt(&ok);
    if (!ok) return 2;
  }
  const QPixmap picture = screen->grabWindow(0, numbers[0], numbers[1], numbers[2], numbers[3]);
  return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
