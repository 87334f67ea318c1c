/*
 * Converts framework colours and fonts to Qt's.
 */
#include "framework/QtBridge.h"

QColor ToQColor(TColor color) {
  // Low byte is red, then green, then blue: 0x00FF8000 gives 0, 128, 255.
  uint32_t c = static_cast<uint32_t>(ColorToRGB(color));
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont ToQFont(const TFont& font) {
  QFont f;
  f.setFamily(QtFaceName(font.Name()));
  // The sign of Height is dropped; zero keeps Qt's default size.
  int h = font.Height() < 0 ? -font.Height() : font.Height();
  if (h > 0) f.setPixelSize(h);
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}
