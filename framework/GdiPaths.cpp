// Paths: text outlines collected between BeginPath and EndPath.
#include "framework/GdiPaths.h"

#include <utility>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

BOOL BeginPath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  dc->path_open = true;
  // Any earlier path, closed or not, is discarded and a fresh empty one started.
  dc->path.emplace();
  return TRUE;
}

BOOL EndPath(HDC handle) {
  Context* dc = Dc(handle);
  // Fails unless a path is open; the closed path stays until it is stroked, filled or aborted.
  if (!dc || !dc->path_open) return FALSE;
  dc->path_open = false;
  return TRUE;
}

BOOL AbortPath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc) return FALSE;
  dc->path_open = false;
  dc->path.reset();
  return TRUE;
}

BOOL StrokePath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc || dc->path_open || !dc->path) return FALSE;
  // The path is taken out here, before the target and pen checks, so a context without pixels or
  // with a null pen still loses it and reports success.
  QPainterPath path = *std::exchange(dc->path, std::nullopt);
  if (!dc->target || !HasPen(dc->s)) return TRUE;
  Painter p(*dc);
  p->setPen(PenOf(dc->s));
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
  return TRUE;
}

BOOL FillPath(HDC handle) {
  Context* dc = Dc(handle);
  if (!dc || dc->path_open || !dc->path) return FALSE;
  QPainterPath path = *std::exchange(dc->path, std::nullopt);
  // Counted as a fill even when nothing gets drawn, as the shape calls do.
  ++dc->fills;
  FillPathWith(*dc, path, BrushOf(dc->s));
  return TRUE;
}
