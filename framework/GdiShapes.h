// Fills, shapes, lines, pixels and edges on a device context.
#pragma once

#include "framework/GdiTypes.h"

// Fills and shapes. The brush fills, the pen outlines; with the null pen a shape
// fills its interior only, one pixel short on the right and bottom.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
