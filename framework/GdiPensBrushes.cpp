// Brushes and pens.
#include "framework/GdiObjects.h"

#include <QImage>

#include <memory>
#include <utility>

#include "framework/GdiImage.h"
#include "framework/GdiInternal.h"

using namespace gdi_internal;

HBRUSH CreateSolidBrush(COLORREF color) {
  // Brush objects start from the GdiObject defaults, so this one is solid with no hatch or
  // pattern.
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->color = color;
  return Adopt<HBRUSH>(std::move(o));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->brush_style = BS_HATCHED;
  o->hatch = hatch;
  o->color = color;
  return Adopt<HBRUSH>(std::move(o));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  QImage* image = GdiBitmapImage(bitmap);
  // Stock or non-bitmap handles, and bitmaps without pixels, give no brush.
  if (!image || image->isNull()) return nullptr;
  auto o = std::make_unique<GdiObject>(Kind::Brush);
  o->brush_style = BS_PATTERN;
  // A deep copy, so later drawing into the bitmap, or deleting it, leaves the brush as it was.
  o->pattern = image->copy();
  return Adopt<HBRUSH>(std::move(o));
}

HBRUSH GetSysColorBrush(int index) {
  const auto& brushes = Stock().sys_brushes;
  if (index < 0 || index >= static_cast<int>(brushes.size())) return nullptr;
  // Returns the shared stock brush, not a new object; DeleteObject on it does nothing.
  return Handle<HBRUSH>(brushes[index].get());
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto o = std::make_unique<GdiObject>(Kind::Pen);
  o->pen_style = style;
  // Width is kept as given; drawing treats anything below 1 as 1.
  o->pen_width = width;
  o->color = color;
  return Adopt<HPEN>(std::move(o));
}
