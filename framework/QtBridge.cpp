#include "framework/QtBridge.h"

#include "platform/CodePage.h"

QString ToQString(std::string_view ansi) {
  return QString::fromStdString(AnsiToUtf8(ansi));
}

std::string FromQString(const QString& text) {
  return Utf8ToAnsi(text.toStdString());
}

QString QtFaceName(std::string_view name) {
  static constexpr std::string_view kSans[] = {"",
                                               "MS Sans Serif",
                                               "Microsoft Sans Serif",
                                               "MS Shell Dlg",
                                               "MS Shell Dlg 2",
                                               "System",
                                               "Arial",
                                               "Tahoma",
                                               "Segoe UI",
                                               "Verdana"};
  for (std::string_view s : kSans)
    if (name == s) return QStringLiteral("Liberation Sans");
  if (name == "Times New Roman" || name == "MS Serif") return QStringLiteral("Liberation Serif");
  if (name == "Courier New" || name == "Courier" || name == "Fixedsys")
    return QStringLiteral("Liberation Mono");
  return ToQString(name);
}

QColor ToQColor(TColor color) {
  uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont ToQFont(const TFont& font) {
  QFont f;
  f.setFamily(QtFaceName(font.Name()));
  int h = font.Height() < 0 ? -font.Height() : font.Height();
  if (h > 0) f.setPixelSize(h);
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}
