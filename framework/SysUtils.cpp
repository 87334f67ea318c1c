/*
 * Builds formatted message text by scanning a format string and turning each directive into a
 * printf specification for its typed argument. It also parses integers with an optional sign and a
 * hex prefix, trims blanks, changes letter case and splits paths. AnsiUpperCase changes case
 * through a QString, and ProgramFileName asks the platform for the module path with a buffer that
 * grows until it fits.
 */
#include "framework/SysUtils.h"

#include <QString>

#include "platform/CodePage.h"
#include "platform/Kernel32.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace {

// The message quotes the whole format text, not only the directive that failed.
[[noreturn]] void BadFormat(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

}  // namespace

std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  // Each directive uses the next argument in order; "%%" uses none.
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A '%' at the very end of the format is rejected.
    if (++i >= fmt.size()) BadFormat(fmt);
    if (fmt[i] == '%') {
      out.push_back('%');
      continue;
    }
    std::string spec = "%";
    while (i < fmt.size() && (fmt[i] == '-' || fmt[i] == '0')) spec.push_back(fmt[i++]);
    while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
      spec.push_back(fmt[i++]);
    if (i < fmt.size() && fmt[i] == '.') {
      spec.push_back(fmt[i++]);
      while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i])))
        spec.push_back(fmt[i++]);
    }
    // A directive with no conversion letter, or one with no argument left, raises.
    if (i >= fmt.size() || next >= args.size()) BadFormat(fmt);
    char conv = fmt[i];
    const FormatArg& arg = args[next++];
    char buf[512];
    int n = 0;
    switch (conv) {
      case 'd':
      case 'u':
      case 'x':
      case 'X': {
        long long v;
        // Integer directives take int64 or uint64 arguments; a double or a string raises.
        if (auto* s = std::get_if<int64_t>(&arg))
          v = *s;
        else if (auto* u = std::get_if<uint64_t>(&arg))
          v = static_cast<long long>(*u);
        else
          BadFormat(fmt);
        if (conv == 'd') {
          spec += "lld";
          n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        } else {
          spec += conv == 'u' ? "llu" : conv == 'x' ? "llx" : "llX";
          // u, x and X print the bits as unsigned, so -1 with %x gives FFFFFFFFFFFFFFFF.
          n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned long long>(v));
        }
        break;
      }
      case 'f':
      case 'g':
      case 'e': {
        double v;
        // Float directives take a double or an int64; a uint64 raises.
        if (auto* d = std::get_if<double>(&arg))
          v = *d;
        else if (auto* s = std::get_if<int64_t>(&arg))
          v = static_cast<double>(*s);
        else
          BadFormat(fmt);
        spec.push_back(conv);
        n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        break;
      }
      case 's': {
        auto* s = std::get_if<std::string>(&arg);
        if (!s) BadFormat(fmt);
        // A plain %s appends the string whole, so any zero bytes in it survive.
        if (spec == "%") {
          out += *s;
          continue;
        }
        // Width and precision on a text: pad or cut by hand, the text may hold zero bytes.
        std::string_view body = spec;
        body.remove_prefix(1);
        bool left = !body.empty() && body.front() == '-';
        if (left) body.remove_prefix(1);
        size_t dot = body.find('.');
        size_t width = 0, prec = std::string::npos;
        // Width comes from the digits before the dot and stays 0 if there are none. Precision
        // stays unlimited when there is no dot or no digits follow it. "%.2s" on "hello" gives
        // "he", and "%-6s" on "ab" gives "ab" followed by four spaces.
        std::from_chars(body.data(),
                        body.data() + (dot == std::string_view::npos ? body.size() : dot), width);
        if (dot != std::string_view::npos)
          std::from_chars(body.data() + dot + 1, body.data() + body.size(), prec);
        std::string text = s->substr(0, prec);
        if (text.size() < width) {
          std::string pad(width - text.size(), ' ');
          text = left ? text + pad : pad + text;
        }
        out += text;
        continue;
      }
      default:
        BadFormat(fmt);
    }
    // snprintf reports the full length it needed; output longer than the buffer is cut to 511
    // bytes, and a negative result appends nothing.
    if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? n : sizeof buf - 1);
  }
  return out;
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits) {
  char buf[32];
  // Zeros pad the result to digits places, and longer values keep all their digits: value 0x1F
  // with 4 digits gives "001F".
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

bool TryStrToInt(std::string_view text, int64_t& value) {
  std::string_view s = TrimView(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The sign comes before the prefix: "-$10" and "-0x10" both give -16.
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole rest of the text must be digits: "12a" fails, and so does "--5", because from_chars
  // takes no second sign.
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  // Negative decimals allow one more than positive ones, so "-9223372036854775808" is accepted.
  // The unsigned 0 - v then casts to the lowest int64.
  if (base == 10 && v > (neg ? 9223372036854775808ull : 9223372036854775807ull)) return false;
  // Hex values are only cast, so "$FFFFFFFFFFFFFFFF" gives -1.
  value = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

int64_t StrToInt(std::string_view text) {
  int64_t v;
  if (!TryStrToInt(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

std::string_view TrimView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

std::string UpperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string LowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string ExtractFileName(std::string_view path) {
  size_t p = path.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path) {
  size_t p = path.find_last_of("\\/");
  // The separator is kept, so "dir\file.txt" gives "dir\", and a bare name gives an empty string.
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string s(path);
  // An empty path becomes "/".
  if (s.empty() || (s.back() != '/' && s.back() != '\\')) s.push_back('/');
  return s;
}

std::string AnsiUpperCase(std::string_view text) {
  // The text goes through UTF-8 so that QString can change case for letters outside ASCII, and
  // then comes back to the ANSI code page.
  QString upper = QString::fromStdString(AnsiToUtf8(text)).toUpper();
  return Utf8ToAnsi(upper.toStdString());
}

std::string ProgramFileName() {
  std::vector<char> buffer(MAX_PATH);
  while (true) {
    // A result that fills the whole buffer is taken as cut short, so the buffer doubles and the
    // call is made again; 0 means failure and gives an empty string.
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}
