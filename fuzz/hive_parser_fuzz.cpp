// Hive files come from administrators' editors: any bytes must either parse or give
// a parse error, and what the store writes back must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const hive::Hive parsed = hive::Hive::Parse(text, "HKEY_LOCAL_MACHINE", "fuzz.reg");
    const std::string written = parsed.Serialize();
    const hive::Hive again = hive::Hive::Parse(written, "HKEY_LOCAL_MACHINE", "fuzz.reg");
    if (again.Serialize() != written) std::abort();
  } catch (const hive::ParseError& e) {
    if (e.Line() < 1) std::abort();
  }
  return 0;
}
