// The pictures of the main window's buttons, embedded at build time.
#pragma once

#include "framework/Bitmap.h"

enum class TButtonGlyph {
  Exit,   // 36 x 18: two 18 x 18 cells, up and disabled
  About,  // 18 x 18: one cell
  Help,   // 32 x 16: two 16 x 16 cells, up and disabled
};

// Reads the picture into Glyph.
void LoadButtonGlyph(TButtonGlyph Which, TBitmap& Glyph);
