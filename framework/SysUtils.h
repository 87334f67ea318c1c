// Exceptions with message texts and the formatting helper the messages use.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Base of every failure of the system. The message is a text in the ANSI code page.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that cannot be converted to a number, date or address.
class EConvertError : public Exception {
  using Exception::Exception;
};

// The platform has run out of a resource (timers, handles).
class EOutOfResources : public Exception {
  using Exception::Exception;
};

// A failure of a platform call, with the platform's error number.
class EOSError : public Exception {
 public:
  EOSError(std::string message, uint32_t error_code)
      : Exception(std::move(message)), error_code_(error_code) {}
  uint32_t ErrorCode() const noexcept { return error_code_; }

 private:
  uint32_t error_code_;
};

// One argument of Format.
using FormatArg = std::variant<int64_t, uint64_t, double, std::string>;

namespace format_detail {
template <class T>
FormatArg ToArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return FormatArg(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return FormatArg(static_cast<int64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return FormatArg(static_cast<uint64_t>(v));
  } else if constexpr (std::is_enum_v<T>) {
    return FormatArg(static_cast<int64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FormatArg(static_cast<double>(v));
  } else {
    return FormatArg(std::string(std::string_view(v)));
  }
}
}  // namespace format_detail

// Formats like the framework's Format: %d %u %x %X %s %f %g %% with optional width,
// "-" flag, zero padding and precision. A missing argument or a type that does not
// fit the directive raises EConvertError with the format text.
std::string FormatArgs(std::string_view fmt, const std::vector<FormatArg>& args);

template <class... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  return FormatArgs(fmt, std::vector<FormatArg>{format_detail::ToArg(args)...});
}

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);

// Decimal or "$"/"0x" hexadecimal, optional sign, surrounding blanks allowed.
// Raises EConvertError "'%s' is not a valid integer value".
int64_t StrToInt(std::string_view text);
bool TryStrToInt(std::string_view text, int64_t& value);

std::string Trim(std::string_view text);
// The text without its leading and trailing blanks (bytes up to the space).
std::string_view TrimView(std::string_view text);
std::string UpperCase(std::string_view text);  // ASCII letters only
std::string LowerCase(std::string_view text);  // ASCII letters only
// Upper case by the letters of the ANSI code page (Cyrillic included).
std::string AnsiUpperCase(std::string_view text);

// Part of a path after the last "\" or "/".
std::string ExtractFileName(std::string_view path);
// The program file's full path (empty when it cannot be had).
std::string ProgramFileName();
// Path up to and including the last "\" or "/".
std::string ExtractFilePath(std::string_view path);
std::string IncludeTrailingPathDelimiter(std::string_view path);
