// Fills, shapes, lines, pixels and edges.
#include "framework/GdiShapes.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return 0;
  // Accepts a system colour number plus one as well as a brush object; anything else fails before
  // the fill is counted.
  auto b = BrushOf(brush);
  if (!b) return 0;
  ++dc->fills;
  FillRectWith(*dc, ToQRect(*rect), *b);
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return 0;
  auto b = BrushOf(brush);
  if (!b) return 0;
  ++dc->fills;
  const RECT& r = *rect;
  // An inverted or empty rectangle counts as a fill and succeeds but draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  QRegion frame(ToQRect(r));
  // Removing the inside leaves a one-pixel ring: for {0, 0, 4, 3} the inner QRect(1, 1, 2, 1)
  // goes, leaving 10 of 12 pixels. Rectangles one or two pixels across have an empty inside and
  // fill solid.
  frame -= QRegion(QRect(r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2));
  // The ring is filled as its separate rectangles, each through its own painter.
  for (const QRect& part : frame) FillRectWith(*dc, part, *b);
  return 1;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  ++dc->fills;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!HasPen(dc->s)) {
    FillRectWith(*dc, QRect(left, top, right - 1 - left, bottom - 1 - top), BrushOf(dc->s));
    return TRUE;
  }
  // The outline is drawn as solid rectangles in the pen colour; the width sets its thickness, and
  // the pen's dash style plays no part here.
  int w = std::max(1, dc->s.pen_width);
  FillRectWith(*dc, QRect(left + w, top + w, right - left - 2 * w, bottom - top - 2 * w),
               BrushOf(dc->s));
  BrushAttrs pen{BS_SOLID, 0, dc->s.pen_color, {}};
  // With pen width 2 on {0, 0, 10, 10}, the brush fills QRect(2, 2, 6, 6) and the ring between
  // that and the 10 by 10 outside takes the pen colour.
  QRegion frame(QRect(left, top, right - left, bottom - top));
  frame -= QRegion(QRect(left + w, top + w, right - left - 2 * w, bottom - top - 2 * w));
  for (const QRect& part : frame) FillRectWith(*dc, part, pen);
  return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  ++dc->fills;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  QRectF bounds(left, top, right - 1 - left, bottom - 1 - top);
  // A box with no area returns success after the fill was already counted.
  if (bounds.isEmpty()) return TRUE;
  QPainterPath path;
  path.addEllipse(bounds);
  // The fill comes first so the outline, drawn with the pen, sits on top of its edge.
  FillPathWith(*dc, path, BrushOf(dc->s));
  if (HasPen(dc->s) && dc->target) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(bounds);
  }
  return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  Context* dc = Dc(handle);
  // Fewer than two points fail without counting a fill.
  if (!dc || !points || count < 2) return FALSE;
  ++dc->fills;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  QPainterPath path;
  path.addPolygon(polygon);
  path.closeSubpath();
  // WINDING fills every enclosed area; any other mode uses odd-even, which leaves alternate
  // overlaps empty.
  path.setFillRule(dc->s.poly_fill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  FillPathWith(*dc, path, BrushOf(dc->s));
  if (HasPen(dc->s) && dc->target) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->setBrush(Qt::NoBrush);
    p->drawPolygon(polygon);
  }
  return TRUE;
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  // The old position is reported before it is replaced.
  if (previous) *previous = POINT{dc->s.position.x(), dc->s.position.y()};
  dc->s.position = QPoint(x, y);
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  QPoint from = dc->s.position;
  // The current position moves to the end point even when nothing is drawn.
  dc->s.position = QPoint(x, y);
  if (!HasPen(dc->s) || !dc->target) return TRUE;
  // Wider pens go through QPainter with the pen's style; widths 0 and 1 take the pixel loop below,
  // which draws solid.
  if (dc->s.pen_width > 1) {
    Painter p(*dc);
    p->setPen(PenOf(dc->s));
    p->drawLine(from, QPoint(x, y));
    return TRUE;
  }
  // One-pixel lines leave out their end point, as the platform's do.
  QColor color = Resolve(dc->s, dc->s.pen_color);
  int x0 = from.x(), y0 = from.y();
  int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int err = dx + dy;
  // Steps one pixel at a time and stops on reaching the end, so the end pixel is never set: from
  // (0, 0) to (3, 1) it sets (0, 0), (1, 0) and (2, 1). A line to its own start sets nothing.
  while (x0 != x || y0 != y) {
    PutPixel(*dc, x0, y0, color);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  Context* dc = Dc(handle);
  // No pixels, a point outside the image or outside the clip all give CLR_INVALID.
  if (!dc || !InClip(*dc, x, y)) return CLR_INVALID;
  return FromQRgb(dc->target->pixel(x, y));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  Context* dc = Dc(handle);
  if (!dc || !InClip(*dc, x, y)) return CLR_INVALID;
  QColor c = Resolve(dc->s, color);
  dc->target->setPixel(x, y, c.rgb());
  // Returns the colour actually written, so a palette index comes back as the RGB it resolved to.
  return FromQRgb(c.rgb());
}

BOOL DrawEdge(HDC handle, LPRECT rect, UINT edge, UINT flags) {
  Context* dc = Dc(handle);
  if (!dc || !rect) return FALSE;
  bool soft = flags & BF_SOFT;
  // System colour numbers for the top-left and bottom-right lines of one border; -1 means that
  // border is absent.
  struct Pair {
    int lt = -1;
    int rb = -1;
  };
  Pair outer, inner;
  // Any outer bits other than exactly raised or exactly sunken, including both together, leave the
  // outer border out; the inner border follows the same rule.
  switch (edge & BDR_OUTER) {
    case BDR_RAISEDOUTER:
      outer = {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
      break;
    case BDR_SUNKENOUTER:
      outer = {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
      break;
  }
  switch (edge & BDR_INNER) {
    case BDR_RAISEDINNER:
      inner = {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
      break;
    case BDR_SUNKENINNER:
      inner = {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
      break;
  }
  // BF_MONO wins over BF_FLAT when both are set; either one keeps absent borders absent.
  if (flags & BF_MONO) {
    if (outer.lt >= 0) outer = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (inner.lt >= 0) inner = {COLOR_WINDOW, COLOR_WINDOW};
  } else if (flags & BF_FLAT) {
    if (outer.lt >= 0) outer = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
    if (inner.lt >= 0) inner = {COLOR_BTNFACE, COLOR_BTNFACE};
  }
  // Works on a copy, written back only with BF_ADJUST.
  RECT r = *rect;
  auto line = [&](int l, int t, int rr, int b, int color) {
    FillRectWith(*dc, QRect(l, t, rr - l, b - t), BrushAttrs{BS_SOLID, 0, ClassicColor(color), {}});
  };
  // Each pass draws one pixel along each flagged side, then pulls those sides in by one, so the
  // inner border nests inside the outer.
  for (const Pair& p : {outer, inner}) {
    // Once the rectangle has shrunk to nothing, any remaining border is skipped.
    if (p.lt < 0 || r.right <= r.left || r.bottom <= r.top) continue;
    // Top and left first, then bottom and right, which own the far corners.
    if (flags & BF_TOP) line(r.left, r.top, r.right - 1, r.top + 1, p.lt);
    if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom - 1, p.lt);
    if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, p.rb);
    if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, p.rb);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  // The middle fills whatever the borders left, in the window colour for mono edges and the button
  // face otherwise.
  if (flags & BF_MIDDLE)
    line(r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}
