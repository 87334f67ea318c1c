// The platform's visual styles. The desktop's widget style draws the themed parts;
// the classic style ("Windows", chosen with -style windows or QT_STYLE_OVERRIDE)
// stands for visual styles switched off.
#pragma once

#include "framework/GdiTypes.h"

struct HTHEME__;
using HTHEME = HTHEME__*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006);

// Parts and states of the "BUTTON", "TOOLBAR" and "COMBOBOX" classes.
inline constexpr int BP_PUSHBUTTON = 1;
inline constexpr int PBS_NORMAL = 1;
inline constexpr int PBS_HOT = 2;
inline constexpr int PBS_PRESSED = 3;
inline constexpr int PBS_DISABLED = 4;
inline constexpr int PBS_DEFAULTED = 5;
inline constexpr int TP_BUTTON = 1;
inline constexpr int TS_NORMAL = 1;
inline constexpr int TS_HOT = 2;
inline constexpr int TS_PRESSED = 3;
inline constexpr int TS_DISABLED = 4;
inline constexpr int TS_CHECKED = 5;
inline constexpr int TS_HOTCHECKED = 6;
inline constexpr int CP_DROPDOWNBUTTON = 1;
inline constexpr int CBXS_NORMAL = 1;
inline constexpr int CBXS_HOT = 2;
inline constexpr int CBXS_PRESSED = 3;
inline constexpr int CBXS_DISABLED = 4;

// True while widgets are shown with a visual style.
BOOL IsThemeActive();
// Theme data for a class list such as u"BUTTON" (the first known class is taken);
// null when no visual style is active or no class is known. Window may be null.
HTHEME OpenThemeData(HWND Window, const WCHAR* ClassList);
HRESULT CloseThemeData(HTHEME Theme);
// Paints a part in a state over Rect, cut to ClipRect (may be null). A push button,
// like the platform's, leaves a margin of one pixel at Rect's edge.
HRESULT DrawThemeBackground(HTHEME Theme, HDC Dc, int PartId, int StateId, const RECT* Rect,
                            const RECT* ClipRect);

// Closes theme data when its holder goes.
struct TThemeDeleter {
  void operator()(HTHEME__* theme) const noexcept { CloseThemeData(theme); }
};
using TThemeHandle = std::unique_ptr<HTHEME__, TThemeDeleter>;
