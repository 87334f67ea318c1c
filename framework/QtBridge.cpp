#include "framework/QtBridge.h"

#include "platform/CodePage.h"

QString ToQString(std::string_view ansi) {
  return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string FromQString(const QString& text) {
  return Utf8ToAnsi(text.toStdString());
}

namespace {

// Classic values of the system colours the widgets use.
uint32_t ClassicSystemColor(int index) {
  switch (index) {
    case 5:  // window
    case 14:
    case 20:
      return 0xFFFFFF;
    case 13:  // highlight
      return 0x6A240A;
    case 16:  // button shadow
    case 17:
      return 0x808080;
    case 15:  // button face
    case 4:
      return 0xC8D0D4;
    case 24:  // info background
      return 0xE1FFFF;
    default:  // texts and frames
      return 0x000000;
  }
}

}  // namespace

QColor ToQColor(TColor color) {
  uint32_t c = static_cast<uint32_t>(color);
  if ((c & 0xFF000000u) == 0xFF000000u) c = ClassicSystemColor(static_cast<int>(c & 0xFF));
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont ToQFont(const TFont& font) {
  QFont f;
  // Windows' bitmap and core faces have no files here; their metric twin stands in.
  std::string name = font.Name();
  if (name == "MS Sans Serif" || name == "Microsoft Sans Serif" || name == "Tahoma" ||
      name == "Arial" || name == "Segoe UI")
    name = "Liberation Sans";
  f.setFamily(ToQString(name));
  int h = font.Height() < 0 ? -font.Height() : font.Height();
  if (h > 0) f.setPixelSize(h);
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}
