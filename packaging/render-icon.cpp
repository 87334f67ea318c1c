// Build tool: renders the program's SVG artwork as a square PNG for the icon theme, so the
// theme's fixed sizes come from the same drawing as the program's own icon.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: render-icon SVG SIZE PNG\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  QSvgRenderer art{QString::fromLocal8Bit(argv[1])};
  if (!art.isValid() || size <= 0) {
    std::fprintf(stderr, "render-icon: cannot render %s at %s pixels\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    art.render(&painter);
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render-icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
