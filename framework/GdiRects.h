// Rectangle arithmetic and rounded scaling.
#pragma once

#include "framework/GdiTypes.h"

// Rounded a·b/c: halves away from zero; -1 when c is 0 or the result overflows.
int MulDiv(int a, int b, int c);

// Rectangles.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);
