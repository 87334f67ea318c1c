/*
 * Reads and writes the registry editor's text format (REGEDIT4) as an in-memory tree of keys and
 * values under one named root, with names compared without regard to case. Parser walks the text
 * line by line. Key lines create keys and select the current one, value lines store into that key,
 * and any syntax error throws ParseError carrying the file and line. Keys keep their sub-keys
 * sorted by folded name for binary search, and keep their values in insertion order with a
 * folded-name index. Serialize writes the tree depth first with its own stack, and the parser's
 * running byte count mirrors that output to cap the size of the tree.
 */
#include "platform/Hive.h"

#include <algorithm>
#include <cstdio>

namespace hive {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not valid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t len;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    // A continuation byte (10xxxxxx) or a byte from F8 up cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms, code points above U+10FFFF and surrogates. For example, C0 80 decodes
  // to 0, which is below kMin[2] = 0x80, so it is rejected.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Maps lower-case ASCII, Latin-1 (except the division sign F7), Greek and Cyrillic letters to
// upper case. Final sigma 3C2 maps to capital sigma 3A3, so both sigmas fold alike. 450 to 45F map
// down by 0x50, so 451 becomes 401.
char32_t UpperLetter(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 0x20;
  if (cp == 0x3C2) return 0x3A3;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
  return cp;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Only s is lowered, so prefix must be given in lower-case ASCII.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 0x20);
    if (a != b) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hex digits, nothing else.
bool ParseHex32(std::string_view s, uint32_t& value) {
  // More than 8 digits could not fit in 32 bits.
  if (s.empty() || s.size() > 8) return false;
  value = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view text, std::string_view root_name, std::string_view file)
      : text_(text), file_(file), hive_(std::string(root_name)) {}

  Hive Run() {
    // A leading UTF-8 byte order mark is skipped.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    std::string_view line;
    bool header = false;
    while (NextLine(line)) {
      std::string_view t = TrimBlanks(line);
      // Blank lines may come before the header, but the first non-blank line must be one of the
      // two headers.
      if (!header) {
        if (t.empty()) continue;
        if (t != "REGEDIT4" && t != "Windows Registry Editor Version 5.00")
          Fail("the file does not begin with REGEDIT4");
        header = true;
        continue;
      }
      if (t.empty() || t.front() == ';') continue;
      if (t.front() == '[') {
        KeyLine(t);
      } else if (t.front() == '"' || t.front() == '@') {
        ValueLine(t);
      } else {
        Fail("unexpected text");
      }
    }
    if (!header) {
      line_ = std::max(line_, 1);
      Fail("the file does not begin with REGEDIT4");
    }
    // hive_ is moved out, so a Parser can run only once.
    return std::move(hive_);
  }

 private:
  // Accepts both LF and CRLF endings and a last line with no line end; pos_ then passes the end
  // and the next call returns false.
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++line_;
    return true;
  }

  [[noreturn]] void Fail(const std::string& reason) {
    throw ParseError(std::string(file_), line_, reason);
  }

  void KeyLine(std::string_view t) {
    // The path runs from "[" to the last "]", and only blanks may follow that bracket.
    size_t close = t.rfind(']');
    if (close == std::string_view::npos || !TrimBlanks(t.substr(close + 1)).empty())
      Fail("a key line must end with \"]\"");
    std::string_view path = t.substr(1, close - 1);
    if (!path.empty() && path.front() == '-') Fail("a hive file cannot delete keys");
    // Counted before anything is built: a line may hold any number of levels.
    if (static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) > kMaxKeyDepth)
      Fail("key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
    size_t slash = path.find('\\');
    // The first name must be the root's own; with no backslash, substr(0, npos) takes the whole
    // path.
    if (!SameName(path.substr(0, slash), hive_.RootName()))
      Fail("the key does not belong to " + hive_.RootName());
    Key* key = &hive_.Root();
    // Tracks the length of the full path as Serialize would write it: the root name plus "\" and
    // each name.
    size_t path_bytes = hive_.RootName().size();
    while (slash != std::string_view::npos) {
      const size_t start = slash + 1;
      slash = path.find('\\', start);
      const std::string_view name =
          path.substr(start, slash == std::string_view::npos ? slash : slash - start);
      if (name.empty()) Fail("empty key name");
      if (CharacterCount(name) > kMaxKeyNameLength)
        Fail("key name longer than " + std::to_string(kMaxKeyNameLength) + " characters");
      path_bytes += 1 + name.size();
      Key* sub = key->FindSubKey(name);
      if (!sub) {
        // "[path]", its line end and the blank line after it.
        written_bytes_ += path_bytes + 4;
        if (written_bytes_ > kMaxHiveBytes)
          Fail("the keys, written out with their full paths, would exceed " +
               std::to_string(kMaxHiveBytes >> 20) + " MiB");
        sub = &key->AddSubKey(name);
      }
      key = sub;
    }
    // Later value lines go into this key. Naming an existing key again only selects it.
    current_ = key;
  }

  // A quoted text at the front of t with \\ and \" escapes; t is left after it.
  std::string QuotedText(std::string_view& t) {
    std::string out;
    // Starts at 1 to pass the opening quote that callers have checked.
    size_t i = 1;
    for (; i < t.size(); ++i) {
      char c = t[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= t.size() || (t[i + 1] != '\\' && t[i + 1] != '"'))
          Fail("only \\\\ and \\\" may follow a backslash in a quoted text");
        c = t[++i];
      }
      out.push_back(c);
    }
    if (i >= t.size()) Fail("unterminated quoted text");
    t.remove_prefix(i + 1);
    return out;
  }

  void ValueLine(std::string_view t) {
    if (!current_) Fail("a value before the first key");
    std::string name;
    // "@" stands for the default value, whose name is empty.
    if (t.front() == '@') {
      t.remove_prefix(1);
    } else {
      name = QuotedText(t);
      if (CharacterCount(name) > kMaxValueNameLength)
        Fail("value name longer than " + std::to_string(kMaxValueNameLength) + " characters");
    }
    t = TrimBlanks(t);
    if (t.empty() || t.front() != '=') Fail("\"=\" expected after the value name");
    t = TrimBlanks(t.substr(1));

    if (!t.empty() && t.front() == '"') {
      std::string text = QuotedText(t);
      if (!TrimBlanks(t).empty()) Fail("unexpected text after the quoted value");
      // A quoted value is stored with a closing zero, which is the form FitsQuoted writes back as
      // quoted text.
      text.push_back('\0');
      current_->SetValue(name, kSz, std::move(text));
      return;
    }
    if (StartsWithNoCase(t, "dword:")) {
      uint32_t v;
      if (!ParseHex32(TrimBlanks(t.substr(6)), v)) Fail("dword: needs 1 to 8 hex digits");
      std::string data(4, '\0');
      // Little-endian: dword:12345678 is stored as bytes 78 56 34 12.
      for (int k = 0; k < 4; ++k) data[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
      current_->SetValue(name, kDword, std::move(data));
      return;
    }
    if (StartsWithNoCase(t, "hex")) {
      // Plain "hex:" is binary; "hex(N):" takes N as the type, so "hex(2):" gives type 2.
      uint32_t type = kBinary;
      t.remove_prefix(3);
      if (!t.empty() && t.front() == '(') {
        size_t close = t.find(')');
        if (close == std::string_view::npos || !ParseHex32(t.substr(1, close - 1), type))
          Fail("hex(type) needs 1 to 8 hex digits");
        t.remove_prefix(close + 1);
      }
      if (t.empty() || t.front() != ':') Fail("\":\" expected after hex");
      current_->SetValue(name, type, HexBytes(t.substr(1)));
      return;
    }
    if (t == "-") Fail("a hive file cannot delete values");
    Fail("unknown kind of value data");
  }

  // Comma-separated bytes; a line ending in "\" goes on in the next one.
  std::string HexBytes(std::string_view t) {
    std::string list;
    while (true) {
      t = TrimBlanks(t);
      if (t.empty() || t.back() != '\\') {
        list.append(t);
        break;
      }
      list.append(t.substr(0, t.size() - 1));
      // A continued line is pulled in through NextLine, so line_ advances and a later error names
      // the line that holds it.
      if (!NextLine(t)) Fail("the hex data goes on past the end of the file");
    }
    std::string data;
    std::string_view rest = list;
    // "hex:" with nothing after it stores empty data.
    if (TrimBlanks(rest).empty()) return data;
    while (true) {
      size_t comma = rest.find(',');
      std::string_view byte = TrimBlanks(rest.substr(0, comma));
      // A byte is one or two hex digits: "a" gives 10 and "1f" gives 31. An empty item, or one of
      // three or more digits, fails.
      int hi = byte.size() == 2 ? HexDigit(byte[0]) : 0;
      int lo = byte.empty() || byte.size() > 2 ? -1 : HexDigit(byte.back());
      if (hi < 0 || lo < 0) Fail("hex data must be bytes of two hex digits separated by commas");
      data.push_back(static_cast<char>(hi * 16 + lo));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return data;
  }

  std::string_view text_;
  std::string_view file_;
  size_t pos_ = 0;
  int line_ = 0;
  size_t written_bytes_ = 0;  // of the key lines, as Serialize would write them
  Hive hive_;
  Key* current_ = nullptr;
};

void WriteQuoted(std::string_view s, std::string& out) {
  out.push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// A REG_SZ that the quoted form holds exactly: one closing zero, no other zero and
// no line break (the file is line-based).
bool FitsQuoted(const std::string& data) {
  // Data without its closing zero, or holding a zero or line break inside, falls back to the hex
  // form, since the format is line-based.
  if (data.empty() || data.back() != '\0') return false;
  std::string_view text(data.data(), data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

void WriteValue(const Value& v, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t line_start = out.size();
  if (v.name.empty()) {
    out.push_back('@');
  } else {
    WriteQuoted(v.name, out);
  }
  out.push_back('=');
  if (v.type == kSz && FitsQuoted(v.data)) {
    WriteQuoted(std::string_view(v.data.data(), v.data.size() - 1), out);
  } else if (v.type == kDword && v.data.size() == 4) {
    uint32_t d = 0;
    // Rebuilds the little-endian number the parser stored. Any other length falls through to
    // hex(type).
    for (int k = 3; k >= 0; --k) d = (d << 8) | static_cast<unsigned char>(v.data[k]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    out.append(buf);
  } else {
    if (v.type == kBinary) {
      out.append("hex:");
    } else {
      char buf[24];
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      out.append(buf);
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(v.data[i]);
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
      if (i + 1 < v.data.size()) {
        out.push_back(',');
        // After a comma, once the line reaches 76 characters, it wraps with "\" and a two-space
        // indent. line_start then points at the indent, so the indent counts toward the new line's
        // width.
        if (out.size() - line_start >= 76) {
          out.append("\\\n  ");
          line_start = out.size() - 2;
        }
      }
    }
  }
  out.push_back('\n');
}

// The "[", "]", line end and closing blank line written here are the 4 bytes the parser adds for
// each new key.
void WriteKeyHeader(const Key& key, std::string_view path, std::string& out) {
  out.append("[").append(path).append("]\n");
  for (const Value& v : key.Values()) WriteValue(v, out);
  out.push_back('\n');
}

}  // namespace

// Bytes that do not form valid UTF-8 are copied one by one unchanged, so such names compare byte
// for byte.
std::string FoldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out.push_back(utf8[i++]);
      continue;
    }
    EncodeUtf8(UpperLetter(cp), out);
    i += len;
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return FoldCase(a) == FoldCase(b);
}

// Each invalid byte counts as one character.
size_t CharacterCount(std::string_view utf8) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); ++count) {
    char32_t cp;
    const size_t len = DecodeUtf8(utf8, i, cp);
    i += len == 0 ? 1 : len;
  }
  return count;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

Key::Key(std::string name) : name_(std::move(name)), folded_(FoldCase(name_)) {}

// Tears the tree down with an explicit stack, so destroying a deep tree does not recurse once per
// level.
Key::~Key() {
  std::vector<std::unique_ptr<Key>> pending = std::move(subkeys_);
  while (!pending.empty()) {
    std::unique_ptr<Key> key = std::move(pending.back());
    pending.pop_back();
    for (auto& sub : key->subkeys_) pending.push_back(std::move(sub));
    key->subkeys_.clear();  // so that its own destructor finds nothing below it
  }
}

// subkeys_ stays sorted by folded_ because AddSubKey inserts at this lower bound.
std::vector<std::unique_ptr<Key>>::const_iterator Key::LowerBound(const std::string& folded) const {
  return std::lower_bound(subkeys_.begin(), subkeys_.end(), folded,
                          [](const auto& k, const std::string& f) { return k->folded_ < f; });
}

Key* Key::FindSubKey(std::string_view name) const {
  const std::string folded = FoldCase(name);
  auto it = LowerBound(folded);
  return it != subkeys_.end() && (*it)->folded_ == folded ? it->get() : nullptr;
}

Key& Key::AddSubKey(std::string_view name) {
  const std::string folded = FoldCase(name);
  auto it = LowerBound(folded);
  // A name matching an existing key in any letter case returns that key and keeps its first
  // spelling.
  if (it != subkeys_.end() && (*it)->folded_ == folded) return **it;
  return **subkeys_.insert(it, std::make_unique<Key>(std::string(name)));
}

bool Key::RemoveSubKey(std::string_view name) {
  const std::string folded = FoldCase(name);
  auto it = LowerBound(folded);
  if (it == subkeys_.end() || (*it)->folded_ != folded) return false;
  subkeys_.erase(it);
  return true;
}

size_t Key::ValueIndex(std::string_view name) const {
  const auto it = value_places_.find(FoldCase(name));
  return it == value_places_.end() ? values_.size() : it->second;
}

const Value* Key::FindValue(std::string_view name) const {
  size_t i = ValueIndex(name);
  return i < values_.size() ? &values_[i] : nullptr;
}

void Key::SetValue(std::string_view name, uint32_t type, std::string data) {
  // value_places_ maps each folded name to its index in values_. A match keeps the stored name's
  // spelling and replaces only the type and data.
  const auto [place, added] = value_places_.try_emplace(FoldCase(name), values_.size());
  if (!added) {
    values_[place->second].type = type;
    values_[place->second].data = std::move(data);
    return;
  }
  values_.push_back(Value{std::string(name), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view name) {
  const auto place = value_places_.find(FoldCase(name));
  if (place == value_places_.end()) return false;
  const size_t i = place->second;
  value_places_.erase(place);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
  // The erase shifted every later value down by one, so their indexes are lowered to match.
  for (auto& [folded, j] : value_places_)
    if (j > i) --j;
  return true;
}

void Key::Clear() {
  subkeys_.clear();
  values_.clear();
  value_places_.clear();
}

ParseError::ParseError(std::string file, int line, std::string reason)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + reason),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

Hive::Hive(std::string root_name)
    : root_name_(std::move(root_name)), root_(std::make_unique<Key>(root_name_)) {}

Hive Hive::Parse(std::string_view text, std::string_view root_name, std::string_view file) {
  return Parser(text, root_name, file).Run();
}

std::string Hive::Serialize() const {
  // npos can never be exceeded, so the optional always holds a value.
  return *Serialize(std::string::npos);
}

std::optional<std::string> Hive::Serialize(size_t max_bytes) const {
  std::string out = "REGEDIT4\n\n";
  std::string path = root_name_;
  // The root is written only when it has values. Every sub-key is written, even an empty one.
  if (!root_->Values().empty()) WriteKeyHeader(*root_, path, out);
  // Depth first with a stack of its own: every key after its parent, sub-keys in order.
  struct Level {
    const Key* key;
    size_t next;       // the sub-key to write next
    size_t path_size;  // path's length at this key
  };
  std::vector<Level> stack{{root_.get(), 0, path.size()}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.key->SubKeys().size()) {
      stack.pop_back();
      continue;
    }
    const Key& sub = *level.key->SubKeys()[level.next++];
    // The path is cut back to the parent's length before the child's name is appended.
    path.resize(level.path_size);
    path.append("\\").append(sub.Name());
    WriteKeyHeader(sub, path, out);
    // Checked after each key, so an oversized tree stops early instead of being written in full.
    if (out.size() > max_bytes) return std::nullopt;
    stack.push_back({&sub, 0, path.size()});
  }
  if (out.size() > max_bytes) return std::nullopt;
  return out;
}

// path excludes the root name, so an empty path returns the root itself.
Key* Hive::Find(const std::vector<std::string>& path) const {
  Key* key = root_.get();
  for (const std::string& name : path) {
    key = key->FindSubKey(name);
    if (!key) return nullptr;
  }
  return key;
}

}  // namespace hive
