/*
 * Loads the embedded icon artwork into a caller's icon. The bytes are declared here, defined
 * elsewhere, and passed with their explicit length, so zero bytes in the artwork are kept.
 */
#include "app/ProgramIcon.h"

#include <cstddef>
#include <string_view>

// The bytes of art/korvantis-server.svg.
extern const unsigned char kProgramIconArt[];
extern const std::size_t kProgramIconArtSize;

void LoadProgramIcon(TIcon& Icon) {
  Icon.LoadFromData(
      std::string_view(reinterpret_cast<const char*>(kProgramIconArt), kProgramIconArtSize));
}
