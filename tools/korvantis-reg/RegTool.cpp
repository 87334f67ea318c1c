/*
 * Implements a reg.exe-style command-line tool over a registry API. RunRegTool parses the
 * arguments into a RegCommand and rejects unknown options or bad syntax with exit 2. Otherwise it
 * hands the command to Tool, whose Run dispatches to Query, Add or Delete. Each of these works
 * against the root handle built from the command: it prints results to out, asks on in unless /f
 * is given, and turns registry error codes into messages and exit codes through Fail. Key wraps
 * each opened handle so it closes when it leaves scope, whichever return is taken.
 */
#include "RegTool.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "RegCommand.h"
#include "app/ProgramInfo.h"
#include "platform/CodePage.h"
#include "platform/Hive.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kUsage =
    "Usage: korvantis-reg query KEY [/v NAME | /ve] [/s]\n"
    "       korvantis-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "       korvantis-reg delete KEY [/v NAME | /ve | /va] [/f]\n"
    "       korvantis-reg --help | --version\n"
    "\n"
    "Queries, adds and deletes values of the Korvantis registry store, in the habit\n"
    "of reg.exe.\n"
    "\n"
    "Options:\n"
    "  KEY    ROOT\\SubKey; ROOT is HKLM, HKCU, HKCR, HKU or HKCC (or the full name)\n"
    "  /v     the value NAME          /ve  the key's default value\n"
    "  /va    every value of the key  /s   query sub-keys too\n"
    "  /t     REG_SZ (default), REG_EXPAND_SZ, REG_DWORD or REG_BINARY\n"
    "  /d     the data: text; a decimal or 0x number for REG_DWORD; hex digits\n"
    "         for REG_BINARY\n"
    "  /f     do not ask before overwriting or deleting\n"
    "  --help     show this text and exit (also /?)\n"
    "  --version  show the version and exit\n"
    "\n"
    "The hives are REGEDIT4 files, one per root: KORVANTIS_REGISTRY names their\n"
    "directory; otherwise HKCU lives in ~/.config/korvantis/registry and the other\n"
    "roots in /etc/korvantis/registry.\n"
    "\n"
    "Exit status: 0 done, 1 failed or cancelled, 2 invalid syntax.\n"
    "\n"
    "More in the manual: man korvantis-reg\n";

// Adds root to the predefined-key base 0x80000000; the LONG cast makes it negative so LONG_PTR
// sign-extends on 64-bit builds, e.g. root 1 gives 0x80000001, which is HKEY_CURRENT_USER in the
// Win32 numbering.
HKEY RootHandle(int root) {
  return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(LONG(0x80000000)) + root);
}

// A key handle closed on every path.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  // Copying is deleted so two Keys never close the same handle.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return h_; }
  // Only for filling an empty Key: a handle already held here would be overwritten and never
  // closed.
  PHKEY out() { return &h_; }

 private:
  HKEY h_ = nullptr;
};

// Holds references to the command and the streams, so it must not outlive the objects RunRegTool
// passes in.
class Tool {
 public:
  Tool(const RegCommand& c, std::istream& in, std::ostream& out, std::ostream& err)
      : c_(c), in_(in), out_(out), err_(err), root_(RootHandle(c.root)) {}

  int Run() {
    switch (c_.operation) {
      case RegCommand::kQuery:
        return Query();
      case RegCommand::kAdd:
        return Add();
      case RegCommand::kDelete:
        return Delete();
      case RegCommand::kVersion:
        out_ << "korvantis-reg (" << kProgramName << ") " << kProgramVersion << "\n";
        return kRegToolOk;
      case RegCommand::kHelp:
        // Help and any operation value not matched above both end in the usage text with exit 0.
        break;
    }
    out_ << kUsage;
    return kRegToolOk;
  }

 private:
  int Fail(const std::string& text, int code = kRegToolFailed) {
    err_ << "ERROR: " << text << "\n";
    return code;
  }

  // Turns a registry result code into an ERROR line; most codes give exit 1, but bad key or value
  // names give the syntax code 2.
  int Fail(LONG rc) {
    switch (rc) {
      case ERROR_FILE_NOT_FOUND:
        return Fail("The system was unable to find the specified registry key or value.");
      case ERROR_ACCESS_DENIED:
      case ERROR_CANTREAD: {
        // Denied reading the hive itself, or writing where the hive reads fine.
        const std::string why = AnsiToUtf8(RegHiveDiagnosticA(root_));
        // A non-empty diagnostic from the hive wins; without one, the code itself picks between
        // the access-denied wording and the unreadable wording, each naming the hive file.
        if (!why.empty()) return Fail("The registry file cannot be read: " + why);
        if (rc == ERROR_ACCESS_DENIED)
          return Fail("Access is denied (" + AnsiToUtf8(RegHiveFileA(root_)) + ").");
        return Fail("The registry file cannot be read: " + AnsiToUtf8(RegHiveFileA(root_)));
      }
      case ERROR_BADDB:
        return Fail("The registry file is damaged: " + AnsiToUtf8(RegHiveDiagnosticA(root_)));
      case ERROR_NOT_ENOUGH_QUOTA:
        // The shift shows the limit in whole MiB, rounded down, e.g. 16777216 bytes >> 20 = 16.
        return Fail("The registry file " + AnsiToUtf8(RegHiveFileA(root_)) + " would grow beyond " +
                    std::to_string(hive::kMaxHiveBytes >> 20) + " MiB; nothing was changed.");
      case ERROR_KEY_DELETED:
        return Fail("The key was deleted while it was in use.");
      case ERROR_BAD_PATHNAME:
        return Fail("Invalid key name.", kRegToolSyntax);
      case ERROR_INVALID_PARAMETER:
        return Fail("Invalid name: names cannot hold line breaks.", kRegToolSyntax);
      default:
        return Fail("The operation failed (error " + std::to_string(rc) + ").");
    }
  }

  int Done() {
    out_ << "The operation completed successfully.\n";
    return kRegToolOk;
  }

  // Only an answer whose first character is y or Y counts as yes; a blank line or end of input
  // counts as no and prints the cancel message.
  bool Confirm(const std::string& question) {
    out_ << question << " (Yes/No)? " << std::flush;
    std::string answer;
    if (!std::getline(in_, answer)) answer.clear();
    if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) return true;
    out_ << "The operation was cancelled.\n";
    return false;
  }

  std::string SubKeyAnsi() const { return Utf8ToAnsi(c_.sub_key); }
  std::string ValueAnsi() const { return Utf8ToAnsi(c_.value_name); }
  // An empty value name stands for the key's default value.
  std::string ValueShown() const { return c_.value_name.empty() ? "(Default)" : c_.value_name; }

  static std::string TypeName(DWORD type) {
    switch (type) {
      case REG_NONE:
        return "REG_NONE";
      case REG_SZ:
        return "REG_SZ";
      case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
      case REG_BINARY:
        return "REG_BINARY";
      case REG_DWORD:
        return "REG_DWORD";
      case REG_DWORD_BIG_ENDIAN:
        return "REG_DWORD_BIG_ENDIAN";
      case REG_LINK:
        return "REG_LINK";
      case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
      case REG_QWORD:
        return "REG_QWORD";
      default:
        // Unknown type numbers are shown in lowercase hex, e.g. type 32 gives "0x20".
        return "0x" + Hex(type, false);
    }
  }

  static std::string Hex(uint64_t v, bool upper) {
    // 24 bytes hold the at most 16 hex digits of a 64-bit value plus the terminator.
    char buf[24];
    std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", static_cast<unsigned long long>(v));
    return buf;
  }

  // The data as reg.exe shows it (UTF-8).
  static std::string Shown(DWORD type, const std::string& data) {
    // Strings stop at the first NUL; when there is none, find returns npos and substr keeps the
    // whole data.
    if (type == REG_SZ || type == REG_EXPAND_SZ) return AnsiToUtf8(data.substr(0, data.find('\0')));
    // Trailing NULs are dropped and inner ones are shown as \0, e.g. "a\0b\0\0" prints as a\0b.
    if (type == REG_MULTI_SZ) {
      std::string text = data;
      while (!text.empty() && text.back() == '\0') text.pop_back();
      std::string shown;
      for (char ch : text) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
      return AnsiToUtf8(shown);
    }
    // The bytes are read as little-endian, last byte first, so 78 56 34 12 gives 0x12345678; any
    // other size falls through to the hex dump.
    if ((type == REG_DWORD && data.size() == 4) || (type == REG_QWORD && data.size() == 8)) {
      uint64_t v = 0;
      for (size_t i = data.size(); i-- > 0;) v = v << 8 | static_cast<uint8_t>(data[i]);
      return "0x" + Hex(v, false);
    }
    // Every other type, and a DWORD or QWORD of the wrong size, is dumped as uppercase byte pairs,
    // e.g. 0A FF gives "0AFF".
    std::string hex;
    for (unsigned char b : data) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02X", b);
      hex += buf;
    }
    return hex;
  }

  void PrintValue(const std::string& name_ansi, DWORD type, const std::string& data) {
    out_ << "    " << (name_ansi.empty() ? "(Default)" : AnsiToUtf8(name_ansi)) << "    "
         << TypeName(type) << "    " << Shown(type, data) << "\n";
  }

  // Values of an open key in their order.
  LONG PrintValues(HKEY key) {
    // The key reports its value count and longest name and data once, so every buffer below is
    // sized for any value; the name length excludes its terminator, hence the +1.
    DWORD count = 0, max_name = 0, max_data = 0;
    if (LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &count, &max_name, &max_data, nullptr, nullptr))
      return rc;
    for (DWORD i = 0; i < count; ++i) {
      std::vector<char> name(max_name + 1);
      std::string data(max_data, '\0');
      DWORD name_len = max_name + 1, data_len = max_data, type = 0;
      LONG rc = RegEnumValueA(key, i, name.data(), &name_len, nullptr, &type,
                              reinterpret_cast<LPBYTE>(data.data()), &data_len);
      // Ends early when enumeration finds fewer values than the count reported.
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc) return rc;
      // data_len comes back as this value's real size, so the buffer is trimmed to it.
      data.resize(data_len);
      PrintValue(std::string(name.data(), name_len), type, data);
    }
    return ERROR_SUCCESS;
  }

  std::vector<std::string> SubKeyNames(HKEY key) {
    std::vector<std::string> names;
    char name[256 + 1];
    for (DWORD i = 0;; ++i) {
      DWORD len = sizeof name;
      // Any nonzero result ends the list, not only the end of the sub-keys; the buffer fits a
      // 255-character key name plus its terminator.
      if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr)) break;
      names.emplace_back(name, len);
    }
    return names;
  }

  // The value's name as the hive spells it (names match in any letter case).
  static std::string StoredName(HKEY key, const std::string& name) {
    // Sized for the longest value name the registry allows, plus its terminator.
    std::vector<char> buf(16384 + 1);
    const std::string wanted = hive::FoldCase(AnsiToUtf8(name));
    for (DWORD i = 0;; ++i) {
      DWORD len = static_cast<DWORD>(buf.size());
      if (RegEnumValueA(key, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr)) break;
      std::string found(buf.data(), len);
      if (hive::FoldCase(AnsiToUtf8(found)) == wanted) return found;
    }
    // With no match, or when enumeration fails, the name is returned as given.
    return name;
  }

  // Prints the header line and the values, then either lists the direct sub-keys by name or, with
  // /s, prints each sub-key in full, depth first, before its next sibling.
  LONG PrintKey(HKEY key, const std::string& full_name) {
    out_ << "\n" << full_name << "\n";
    if (LONG rc = PrintValues(key)) return rc;
    std::vector<std::string> subs = SubKeyNames(key);
    if (!c_.recursive) {
      if (!subs.empty()) out_ << "\n";
      for (const std::string& s : subs) out_ << full_name << "\\" << AnsiToUtf8(s) << "\n";
      return ERROR_SUCCESS;
    }
    for (const std::string& s : subs) {
      Key sub;
      // A sub-key that cannot be opened is skipped silently; an error while printing one aborts
      // the whole query.
      if (RegOpenKeyExA(key, s.c_str(), 0, KEY_READ, sub.out()) == ERROR_SUCCESS)
        if (LONG rc = PrintKey(sub.get(), full_name + "\\" + AnsiToUtf8(s))) return rc;
    }
    return ERROR_SUCCESS;
  }

  int Query() {
    Key key;
    if (LONG rc = RegOpenKeyExA(root_, SubKeyAnsi().c_str(), 0, KEY_READ, key.out()))
      return Fail(rc);
    // Without /v or /ve the whole key is printed; otherwise a single value is read in two calls,
    // first for its size and then for its data.
    if (!c_.has_value) {
      if (LONG rc = PrintKey(key.get(), FullKeyName(c_))) return Fail(rc);
      out_ << "\n";
      return kRegToolOk;
    }
    DWORD type = 0, size = 0;
    const std::string name = ValueAnsi();
    if (LONG rc = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, nullptr, &size))
      return Fail(rc);
    std::string data(size, '\0');
    if (LONG rc = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type,
                                   reinterpret_cast<LPBYTE>(data.data()), &size))
      return Fail(rc);
    // The second call reports the size it actually wrote, which is what gets shown.
    data.resize(size);
    out_ << "\n" << FullKeyName(c_) << "\n";
    // Shows the name as the hive spells it, so asking for /v foo shows a stored Foo.
    PrintValue(StoredName(key.get(), name), type, data);
    out_ << "\n";
    return kRegToolOk;
  }

  // The bytes to store for /t and /d; false with an error shown.
  bool Data(DWORD& type, std::string& bytes, int& code) {
    const std::string& d = c_.data;
    if (c_.type == "REG_SZ" || c_.type == "REG_EXPAND_SZ") {
      type = c_.type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
      bytes = Utf8ToAnsi(d);
      // The terminator is part of the stored data, so "abc" is stored as 4 bytes.
      bytes.push_back('\0');
      return true;
    }
    if (c_.type == "REG_DWORD") {
      type = REG_DWORD;
      // A REG_DWORD without /d stores 0.
      const std::string text = c_.has_data ? d : "0";
      // The 0x prefix counts only when digits follow, so a bare "0x" is read as decimal and fails
      // on the x.
      const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
      const std::string digits = hex ? text.substr(2) : text;
      uint64_t v = 0;
      // At most 10 digits, decimal or hex, always fit in 64 bits; the 32-bit range is checked
      // afterwards, so "4294967296" is refused.
      bool ok = !digits.empty() && digits.size() <= 10;
      for (char ch : digits) {
        int n = ch >= '0' && ch <= '9'          ? ch - '0'
                : hex && ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : hex && ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                : -1;
        if (n < 0) ok = false;
        // A bad character adds 0 here, but ok is already false, so the value is never used.
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(n < 0 ? 0 : n);
      }
      if (!ok || v > 0xFFFFFFFFull) {
        code = Fail("Invalid syntax. Specify valid numeric value for '/d'.", kRegToolSyntax);
        return false;
      }
      bytes.clear();
      // Stored little-endian, e.g. 0x12345678 becomes 78 56 34 12, which Shown reads back the same
      // way.
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
      return true;
    }
    if (c_.type == "REG_BINARY") {
      type = REG_BINARY;
      bytes.clear();
      auto digit = [](char ch) {
        return ch >= '0' && ch <= '9'   ? ch - '0'
               : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
               : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                        : -1;
      };
      // An odd length such as "ABC" is refused; "0aFF" gives the bytes 0A FF; an empty /d stores
      // zero bytes.
      bool ok = d.size() % 2 == 0;
      for (size_t i = 0; ok && i < d.size(); i += 2) {
        int hi = digit(d[i]), lo = digit(d[i + 1]);
        ok = hi >= 0 && lo >= 0;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
      }
      if (!ok) {
        code = Fail("Invalid syntax. Specify hex digits in pairs for '/d'.", kRegToolSyntax);
        return false;
      }
      return true;
    }
    code = Fail("Invalid type '" + c_.type +
                    "'. Valid types are REG_SZ, REG_EXPAND_SZ, REG_DWORD and REG_BINARY.",
                kRegToolSyntax);
    return false;
  }

  // The registry's limits on what an add would make; false with an error shown.
  bool WithinLimits(int& code) {
    size_t depth = 0;
    // Splits the sub-key at backslashes, counting levels and checking each name, e.g. "A\B\C" is
    // depth 3, an empty sub-key is depth 0, and "A\" counts an empty second level, so depth 2.
    for (size_t start = 0; !c_.sub_key.empty() && start != std::string::npos; ++depth) {
      const size_t slash = c_.sub_key.find('\\', start);
      const std::string_view name =
          std::string_view(c_.sub_key)
              .substr(start, slash == std::string::npos ? slash : slash - start);
      if (hive::CharacterCount(name) > hive::kMaxKeyNameLength) {
        code = Fail("Invalid key name: a key name has at most " +
                        std::to_string(hive::kMaxKeyNameLength) + " characters.",
                    kRegToolSyntax);
        return false;
      }
      start = slash == std::string::npos ? slash : slash + 1;
    }
    if (depth > hive::kMaxKeyDepth) {
      code = Fail("Invalid key name: a key lies at most " + std::to_string(hive::kMaxKeyDepth) +
                      " levels below its root.",
                  kRegToolSyntax);
      return false;
    }
    if (c_.has_value && hive::CharacterCount(c_.value_name) > hive::kMaxValueNameLength) {
      code = Fail("Invalid value name: a value name has at most " +
                      std::to_string(hive::kMaxValueNameLength) + " characters.",
                  kRegToolSyntax);
      return false;
    }
    return true;
  }

  int Add() {
    DWORD type = REG_SZ;
    std::string bytes;
    int code = kRegToolOk;
    // Limits and data are both checked before anything is touched, so bad input changes nothing.
    if (!WithinLimits(code)) return code;
    if (c_.has_value && !Data(type, bytes, code)) return code;
    // Without a value, only the key is created, or opened if it already exists.
    if (!c_.has_value) {
      Key key;
      if (LONG rc =
              RegCreateKeyExA(root_, SubKeyAnsi().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr))
        return Fail(rc);
      return Done();
    }
    const std::string name = ValueAnsi();
    if (!c_.force) {
      Key key;
      const LONG rc = RegOpenKeyExA(root_, SubKeyAnsi().c_str(), 0, KEY_READ, key.out());
      // Without /f, a missing key just means there is no value to overwrite; any other open error
      // stops the add.
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return Fail(rc);
      if (rc == ERROR_SUCCESS &&
          RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
              ERROR_SUCCESS &&
          !Confirm("Value " + ValueShown() + " exists, overwrite"))
        return kRegToolFailed;
    }
    // The key and its value in one write: a failure leaves neither.
    if (LONG rc = RegSetKeyValueA(root_, SubKeyAnsi().c_str(), name.c_str(), type, bytes.data(),
                                  static_cast<DWORD>(bytes.size())))
      return Fail(rc);
    return Done();
  }

  // Deletes in one of three modes: the whole key tree, all values of the key (/va), or one value.
  int Delete() {
    if (!c_.has_value && !c_.all_values) {
      // An empty sub-key would mean the root itself, which is refused.
      if (c_.sub_key.empty()) return Fail("Invalid key name.", kRegToolSyntax);
      Key key;
      // The key is opened first, so a missing key is reported before any question is asked.
      if (LONG rc = RegOpenKeyExA(root_, SubKeyAnsi().c_str(), 0, KEY_READ, key.out()))
        return Fail(rc);
      if (!c_.force && !Confirm("Permanently delete the registry key " + FullKeyName(c_)))
        return kRegToolFailed;
      if (LONG rc = RegDeleteTreeA(root_, SubKeyAnsi().c_str())) return Fail(rc);
      return Done();
    }
    Key key;
    if (LONG rc =
            RegOpenKeyExA(root_, SubKeyAnsi().c_str(), 0, KEY_READ | KEY_SET_VALUE, key.out()))
      return Fail(rc);
    if (c_.all_values) {
      if (!c_.force && !Confirm("Delete all values under the registry key " + FullKeyName(c_)))
        return kRegToolFailed;
      // Names are collected before any is deleted, because deleting while enumerating by index
      // would shift the indexes and skip values.
      std::vector<std::string> names;
      std::vector<char> name(16384 + 1);
      for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(name.size());
        if (RegEnumValueA(key.get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr))
          break;
        names.emplace_back(name.data(), len);
      }
      for (const std::string& n : names)
        if (LONG rc = RegDeleteValueA(key.get(), n.c_str())) return Fail(rc);
      return Done();
    }
    const std::string name = ValueAnsi();
    // The value's existence is checked before asking, so a missing value fails without a question.
    if (LONG rc = RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr))
      return Fail(rc);
    if (!c_.force && !Confirm("Delete the registry value " + ValueShown())) return kRegToolFailed;
    if (LONG rc = RegDeleteValueA(key.get(), name.c_str())) return Fail(rc);
    return Done();
  }

  const RegCommand& c_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  HKEY root_;
};

}  // namespace

// An unknown option is reported before any other parse error, each with its own hint, and both
// exit with the syntax code.
int RunRegTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  RegCommandParse parsed = ParseRegCommand(args);
  if (!parsed.unknown_option.empty()) {
    err << "korvantis-reg: unknown option '" << parsed.unknown_option << "'\n"
        << "Try 'korvantis-reg --help'.\n";
    return kRegToolSyntax;
  }
  if (!parsed.ok) {
    err << "ERROR: " << parsed.error << "\n"
        << "Type \"korvantis-reg /?\" for usage.\n";
    return kRegToolSyntax;
  }
  return Tool(parsed.command, in, out, err).Run();
}
