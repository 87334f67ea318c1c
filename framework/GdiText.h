// Text measuring and output on a device context.
#pragma once

#include "framework/GdiTypes.h"

// Text. Strings are bytes in the ANSI code page.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                 const INT* dx);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
int DrawTextExA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format, DRAWTEXTPARAMS* params);
int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
