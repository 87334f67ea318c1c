// Colours and the drawing modes of a context.
#include "framework/GdiColors.h"

#include <utility>

#include "framework/GdiInternal.h"

using namespace gdi_internal;

DWORD GetSysColor(int index) {
  return ClassicColor(index);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!Dc(dc)) return CLR_INVALID;
  // std::exchange stores the new colour and returns the previous one; an unknown handle returns
  // CLR_INVALID and changes nothing.
  return std::exchange(Dc(dc)->s.text_color, color);
}
COLORREF GetTextColor(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.text_color : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!Dc(dc)) return CLR_INVALID;
  return std::exchange(Dc(dc)->s.bk_color, color);
}
COLORREF GetBkColor(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.bk_color : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  // Only TRANSPARENT and OPAQUE are accepted; any other mode returns 0 and leaves the stored mode
  // as it was.
  if (!Dc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(Dc(dc)->s.bk_mode, mode);
}
int GetBkMode(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.bk_mode : 0;
}
int SetPolyFillMode(HDC dc, int mode) {
  if (!Dc(dc) || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(Dc(dc)->s.poly_fill, mode);
}
UINT SetTextAlign(HDC dc, UINT align) {
  // The alignment flags are stored without validation; 0xFFFFFFFF is returned only for an unknown
  // handle.
  if (!Dc(dc)) return 0xFFFFFFFF;
  return std::exchange(Dc(dc)->s.text_align, align);
}
int SetTextCharacterExtra(HDC dc, int extra) {
  // For an unknown handle this returns the most negative int.
  if (!Dc(dc)) return static_cast<int>(0x80000000);
  return std::exchange(Dc(dc)->s.char_extra, extra);
}
int GetTextCharacterExtra(HDC dc) {
  return Dc(dc) ? Dc(dc)->s.char_extra : 0;
}
