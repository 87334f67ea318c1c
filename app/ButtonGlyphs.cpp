/*
 * Copies one of three embedded button pictures into a caller's bitmap, chosen by the enum value.
 * The picture bytes and their lengths are arrays defined outside this unit and only declared here.
 */
#include "app/ButtonGlyphs.h"

#include <cstddef>
#include <string_view>

// The bytes of art/buttons/*.xpm.
extern const unsigned char kButtonGlyph_exit[];
extern const std::size_t kButtonGlyph_exitSize;
extern const unsigned char kButtonGlyph_about[];
extern const std::size_t kButtonGlyph_aboutSize;
extern const unsigned char kButtonGlyph_help[];
extern const std::size_t kButtonGlyph_helpSize;

void LoadButtonGlyph(TButtonGlyph Which, TBitmap& Glyph) {
  // Wraps the bytes with their explicit size, so zero bytes inside the picture data are kept
  // instead of ending the view.
  auto bytes = [](const unsigned char* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
  };
  // There is no default case: a value outside the three enumerators leaves Glyph as it was.
  switch (Which) {
    case TButtonGlyph::Exit:
      Glyph.LoadFromData(bytes(kButtonGlyph_exit, kButtonGlyph_exitSize));
      break;
    case TButtonGlyph::About:
      Glyph.LoadFromData(bytes(kButtonGlyph_about, kButtonGlyph_aboutSize));
      break;
    case TButtonGlyph::Help:
      Glyph.LoadFromData(bytes(kButtonGlyph_help, kButtonGlyph_helpSize));
      break;
  }
}
