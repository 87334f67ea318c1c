// Paths on a device context.
#pragma once

#include "framework/GdiTypes.h"

// Paths: text drawn between BeginPath and EndPath becomes the path's outline.
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
