// Regions and the clip region of a context.
#include "framework/GdiRegions.h"

#include <memory>
#include <utility>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_unique<GdiObject>(Kind::Region);
  // Edges given in either order are normalised: CreateRectRgn(10, 10, 0, 0) makes the region from
  // (0, 0) to (10, 10).
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // Right and bottom are exclusive, so the QRect is right - left wide and bottom - top high.
  o->region = QRegion(QRect(left, top, right - left, bottom - top));
  return Adopt<HRGN>(std::move(o));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  GdiObject* d = Obj(dest);
  GdiObject* x = Obj(a);
  GdiObject* y = Obj(b);
  if (!d || !x) return ERROR_REGION;
  // Only RGN_COPY may omit the second region; dest may also be one of the sources, since each
  // result is computed before it is assigned.
  if (mode != RGN_COPY && !y) return ERROR_REGION;
  switch (mode) {
    case RGN_AND:
      d->region = x->region & y->region;
      break;
    case RGN_OR:
      d->region = x->region | y->region;
      break;
    case RGN_XOR:
      d->region = x->region ^ y->region;
      break;
    case RGN_DIFF:
      d->region = x->region - y->region;
      break;
    case RGN_COPY:
      d->region = x->region;
      break;
    default:
      return ERROR_REGION;
  }
  // Returns the type of the result, so callers can tell an emptied region from a failure.
  return RegionType(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  GdiObject* o = Obj(region);
  if (!o) return ERROR_REGION;
  o->region.translate(dx, dy);
  return RegionType(o->region);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  GdiObject* o = Obj(region);
  if (!o || !rect) return ERROR_REGION;
  QRect r = o->region.boundingRect();
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return RegionType(o->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  GdiObject* o = Obj(region);
  return o && o->region.contains(QPoint(x, y));
}

int SelectClipRgn(HDC handle, HRGN region) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  if (!region) {
    dc->s.clip.reset();
    return SIMPLEREGION;
  }
  // The region is stored by value in the state, so SaveDC and RestoreDC carry the clip along with
  // the rest of it.
  dc->s.clip = Obj(region)->region;
  return RegionType(*dc->s.clip);
}

int GetClipRgn(HDC handle, HRGN region) {
  Context* dc = Dc(handle);
  if (!dc || !region) return -1;
  // 0 means no clip is set and region is left untouched; 1 means the clip was copied into it.
  if (!dc->s.clip) return 0;
  Obj(region)->region = *dc->s.clip;
  return 1;
}

int GetClipBox(HDC handle, LPRECT rect) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return ERROR_REGION;
  QRegion visible(DeviceRect(*dc));
  // The box is the device area cut to the clip, so with no clip it is the whole image, or the
  // fixed large rectangle for a context without pixels.
  if (dc->s.clip) visible &= *dc->s.clip;
  QRect r = visible.boundingRect();
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return RegionType(visible);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  QRegion box(QRect(left, top, right - left, bottom - top));
  // With no clip yet, the device area is the starting region, so the first call narrows the whole
  // device to the box.
  dc->s.clip = (dc->s.clip ? *dc->s.clip : QRegion(DeviceRect(*dc))) & box;
  return RegionType(*dc->s.clip);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return ERROR_REGION;
  QRegion box(QRect(left, top, right - left, bottom - top));
  // Excluding a box on an unclipped context first sets the clip to the whole device area, then
  // cuts the box out of it.
  dc->s.clip = (dc->s.clip ? *dc->s.clip : QRegion(DeviceRect(*dc))) - box;
  return RegionType(*dc->s.clip);
}
