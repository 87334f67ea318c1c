// Arbitrary names as file names.
#pragma once

#include <string>
#include <string_view>

// Percent-encodes the bytes of name that do not belong in a file name ("%2F" for "/"):
// ASCII letters and digits, "-", "_", a "." that is not first (no hidden files) and the
// bytes of extra stay as they are, and so, with keep_non_ascii, do bytes from 0x80 up.
inline std::string PercentEncodeFileName(std::string_view name, std::string_view extra = {},
                                         bool keep_non_ascii = false) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && i > 0) ||
                       (keep_non_ascii && c >= 0x80) ||
                       extra.find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}
