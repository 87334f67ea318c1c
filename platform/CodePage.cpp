/*
 * Converts text between the ANSI code page and UTF-8 through two iconv converters, one for each
 * direction, each built on first use and shared by all threads behind its own mutex. The code page
 * name is read from the environment once and cached, so both converters use the same name for the
 * life of the process. Input made only of ASCII bytes is returned as it stands and never reaches
 * iconv.
 */
#include "platform/CodePage.h"

#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <mutex>

namespace {

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of in; an input sequence that cannot be converted becomes "?" and is
  // skipped (one byte when the input is single-byte, one UTF-8 sequence otherwise).
  std::string Convert(std::string_view in, bool input_is_utf8) {
    std::lock_guard lock(mutex_);
    std::string out;
    // When iconv_open failed, for example for a code page name iconv does not know, the input is
    // returned unconverted.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      out.assign(in);
      return out;
    }
    // Resets the shift state, so a call never starts in a state left behind by an earlier one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buf[1024];
    while (src_left > 0) {
      char* dst = buf;
      size_t dst_left = sizeof buf;
      size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buf, dst - buf);
      if (rc != static_cast<size_t>(-1)) continue;
      // E2BIG only means buf is full; its bytes are already appended, so the loop goes on with an
      // empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace one input character.
      out.push_back('?');
      size_t skip = 1;
      if (input_is_utf8) {
        unsigned char c = static_cast<unsigned char>(*src);
        // The lead byte gives the sequence length. For bytes D0 41, skip starts at 2, but 41 is
        // not a continuation byte, so skip drops to 1 and the "A" is converted normally.
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Never skip past a byte that cannot continue the sequence.
        for (size_t i = 1; i < skip; ++i) {
          if (i >= src_left || (static_cast<unsigned char>(src[i]) & 0xC0) != 0x80) {
            skip = i;
            break;
          }
        }
      }
      if (skip > src_left) skip = src_left;
      src += skip;
      src_left -= skip;
      // Clears the state left by the failed sequence before conversion resumes.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t dst_left = sizeof buf;
    // The flush call writes any closing shift sequence the target encoding needs.
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buf, dst - buf);
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& ToUtf8() {
  static Converter c("UTF-8", ActiveCodePageName());
  return c;
}

Converter& FromUtf8() {
  static Converter c(ActiveCodePageName(), "UTF-8");
  return c;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

const std::string& ActiveCodePageName() {
  static const std::string name = [] {
    const char* env = std::getenv("KORVANTIS_CODEPAGE");
    return std::string(env && *env ? env : "CP1251");
  }();
  return name;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return ToUtf8().Convert(ansi, false);
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return FromUtf8().Convert(utf8, true);
}
