// Rectangle arithmetic and rounded scaling.
#include "framework/GdiRects.h"

#include <algorithm>
#include <climits>
#include <cstdint>

int MulDiv(int a, int b, int c) {
  // A zero divisor gives -1, the same value an overflow gives.
  if (c == 0) return -1;
  // The product of two ints always fits in 64 bits, so nothing is lost before dividing.
  int64_t product = static_cast<int64_t>(a) * b;
  bool negative = (product < 0) != (c < 0);
  uint64_t n = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t d = c < 0 ? uint64_t(-int64_t(c)) : uint64_t(c);
  // Adding half the divisor before dividing rounds halves away from zero: MulDiv(5, 3, 2) is (15 +
  // 1) / 2 = 8, and MulDiv(-5, 3, 2) is -8.
  uint64_t q = (n + d / 2) / d;
  // The negative limit is one larger because INT_MIN has no positive counterpart.
  if (q > (negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX))) return -1;
  return negative ? static_cast<int>(-int64_t(q)) : static_cast<int>(q);
}

// Rectangles.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL IsRectEmpty(const RECT* rect) {
  // A null pointer counts as empty, as do zero or negative widths and heights.
  return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
