// Bit blits between device contexts.
#pragma once

#include "framework/GdiTypes.h"

// Bit blits between contexts. TransparentBlt leaves out source pixels of one colour.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int swidth, int sheight, DWORD rop);
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                    int swidth, int sheight, UINT transparent);
