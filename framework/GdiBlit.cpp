// Bit blits between contexts.
#include "framework/GdiBlit.h"

#include <cstdlib>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

namespace {

// Copies the source rectangle out of the source image. It scales the copy only when the source
// size differs from the destination size, using nearest-pixel sampling to the absolute destination
// size. For example, a 10x10 source drawn at 20x5 yields a 20x5 image, while 10x10 to 10x10 is a
// plain copy.
QImage SourcePart(const Context& src, int sx, int sy, int sw, int sh, int w, int h) {
  QImage part = src.target->copy(sx, sy, sw, sh);
  if (sw != w || sh != h)
    part = part.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return part;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int swidth, int sheight, DWORD rop) {
  Context* d = Dc(dest);
  Context* s = Dc(source);
  // A null destination fails, but a destination with no target image succeeds without drawing
  // anything.
  if (!d) return FALSE;
  if (!d->target) return TRUE;
  QRect area(x, y, width, height);
  // BLACKNESS, WHITENESS and PATCOPY only fill the area, so they never read the source and are
  // handled before the source is checked.
  if (rop == BLACKNESS || rop == WHITENESS) {
    FillRectWith(*d, area, BrushAttrs{BS_SOLID, 0, rop == BLACKNESS ? 0u : 0xFFFFFFu, {}});
    return TRUE;
  }
  if (rop == PATCOPY) {
    FillRectWith(*d, area, BrushOf(d->s));
    return TRUE;
  }
  // Zero or negative sizes on either side fail here, so a negative width never reaches the abs()
  // in SourcePart.
  if (!s || !s->target || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return FALSE;
  QImage part = SourcePart(*s, sx, sy, swidth, sheight, width, height);
  Painter p(*d);
  // Only SRCAND, SRCPAINT and SRCINVERT become raster operations; every other code falls to the
  // default and overwrites the destination with the source pixels.
  switch (rop) {
    case SRCAND:
      p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      break;
    case SRCPAINT:
      p->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    case SRCINVERT:
      p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    default:
      p->setCompositionMode(QPainter::CompositionMode_Source);
      break;
  }
  p->drawImage(QPoint(x, y), part);
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  // Passing width and height as the source size means SourcePart never scales.
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                    int swidth, int sheight, UINT transparent) {
  Context* d = Dc(dest);
  Context* s = Dc(source);
  // Unlike StretchBlt, a missing source or bad size fails before the destination target is
  // checked.
  if (!d || !s || !s->target || width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0)
    return FALSE;
  if (!d->target) return TRUE;
  QImage part =
      SourcePart(*s, sx, sy, swidth, sheight, width, height).convertToFormat(QImage::Format_ARGB32);
  // The key compares only the low 24 bits, so the alpha of both the key and the pixels is ignored.
  QRgb key = Resolve(s->s, transparent).rgb() & 0xFFFFFF;
  for (int row = 0; row < part.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
    for (int col = 0; col < part.width(); ++col)
      if ((line[col] & 0xFFFFFF) == key) line[col] = 0;
  }
  Painter p(*d);
  p->drawImage(QPoint(x, y), part);
  return TRUE;
}
