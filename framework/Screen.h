// The screen the program's windows appear on, as the window framework knows it. Without
// a display (no graphical application object, or no screen attached) every figure is 0,
// every rectangle empty and the font list empty: what the platform gives for a failed
// query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/Types.h"

class TScreen {
 public:
  // The primary screen's size in pixels.
  int Width() const;
  int Height() const;
  // Logical pixels per inch of the primary screen.
  int PixelsPerInch() const;
  // Bits per pixel of the primary screen.
  int ColorDepth() const;
  // The primary screen less the desktop's panels and docks.
  TRect WorkAreaRect() const;
  // All screens together.
  TRect DesktopRect() const;
  int DesktopWidth() const { return DesktopRect().Width(); }
  int DesktopHeight() const { return DesktopRect().Height(); }
  // Outer bounds of the program's active top-level window, if one is active.
  std::optional<TRect> ActiveWindowRect() const;
  // Names of the installed font families in the ANSI code page, sorted without regard
  // to case.
  std::vector<std::string> Fonts() const;
};

// The framework's screen services. Every answer is asked of the display afresh.
const TScreen& Screen();
