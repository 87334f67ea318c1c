// Resource texts shared by the host components.
#pragma once

#include <string_view>

// Fallback text of failed system queries: "(Unknown/" + the Russian word in Windows-1251.
inline constexpr std::string_view SLMDUnknown =
    "(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)";
static_assert(SLMDUnknown.size() == 20);
