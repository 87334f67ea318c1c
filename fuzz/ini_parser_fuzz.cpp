// INI files: any bytes are read as sections and entries without failing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = profile::FileTextToAnsi(bytes);
  for (const profile::Section& s : profile::Parse(text)) {
    if (s.name.find('\n') != std::string::npos) std::abort();
    for (const auto& [key, value] : s.entries)
      if (key.find('=') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
