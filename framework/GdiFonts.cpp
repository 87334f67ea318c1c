// Fonts: the installed faces that stand in for the platform's, metrics and measuring.
#include "framework/GdiObjects.h"
#include "framework/GdiText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/GdiInternal.h"
#include "framework/QtText.h"

namespace gdi_internal {

bool FontsAvailable() {
  // Fonts need a QGuiApplication; under a plain QCoreApplication, or with no application at all,
  // this is false.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

namespace {

QString Face(const char* face) {
  // strnlen caps the read at LF_FACESIZE bytes, so an unterminated face name is not overrun.
  return QtFaceName(std::string(face, strnlen(face, LF_FACESIZE)));
}

}  // namespace

QFont ToQFont(const LOGFONTA& lf) {
  QFont f(Face(lf.lfFaceName));
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  // FW_DONTCARE maps to FW_NORMAL; any other weight is clamped to 1..1000 and passed to QFont
  // as-is.
  LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  // A negative height is the character height in pixels; a zero height falls back to 11 pixels.
  if (lf.lfHeight < 0) {
    f.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // A positive height is the cell height: scale the character height to match it.
    f.setPixelSize(lf.lfHeight);
    int cell = QFontMetrics(f).height();
    if (cell > 0 && cell != lf.lfHeight)
      f.setPixelSize(std::max<int>(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
  } else {
    f.setPixelSize(11);
  }
  return f;
}

QString ToQ(LPCSTR text, int length) {
  if (!text) return {};
  // A negative length means the text is NUL-terminated.
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  return ToQString(std::string_view(text, n));
}

Metrics::Metrics(const State& s) : extra(s.char_extra) {
  // Without fonts, valid stays false and the other metrics keep their initial values.
  if (!FontsAvailable()) return;
  font = ToQFont(s.font);
  QFontMetrics m(font);
  ascent = m.ascent();
  descent = m.descent();
  height = ascent + descent;
  ave = std::max(1, m.averageCharWidth());
  // The spacing is set on the font used for drawing; Width removes it and adds the extra spacing
  // itself.
  if (extra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, extra);
  valid = true;
}
int Metrics::Width(const QString& text) const {
  if (!valid || text.isEmpty()) return 0;
  QFont plain = font;
  plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
  // Each character adds extra once, so "abc" with extra 2 is 6 pixels wider.
  return QFontMetrics(plain).horizontalAdvance(text) + extra * int(text.size());
}

}  // namespace gdi_internal

using namespace gdi_internal;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Font);
  o->font = *font;
  // Forces the stored face name to be terminated, whatever the caller passed.
  o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return Adopt<HFONT>(std::move(o));
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size) {
  Context* dc = Dc(handle);
  // A negative length is rejected here, even though ToQ would accept it as NUL-terminated.
  if (!dc || !size || length < 0) return FALSE;
  Metrics m(dc->s);
  size->cx = m.Width(ToQ(text, length));
  size->cy = m.height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* tm) {
  Context* dc = Dc(handle);
  if (!dc || !tm) return FALSE;
  *tm = TEXTMETRICA{};
  Metrics m(dc->s);
  // The struct is zeroed first, so an unavailable font still returns TRUE with all-zero metrics.
  if (!m.valid) return TRUE;
  QFontMetrics fm(m.font);
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  // Internal leading is the cell height minus the pixel size, floored at 0.
  tm->tmInternalLeading = std::max(0, m.height - m.font.pixelSize());
  tm->tmExternalLeading = std::max(0, fm.leading());
  tm->tmAveCharWidth = m.ave;
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = dc->s.font.lfWeight ? dc->s.font.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = dc->s.font.lfItalic;
  tm->tmUnderlined = dc->s.font.lfUnderline;
  tm->tmStruckOut = dc->s.font.lfStrikeOut;
  tm->tmCharSet = dc->s.font.lfCharSet;
  return TRUE;
}
