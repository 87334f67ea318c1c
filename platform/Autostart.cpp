/*
 * Keeps the Windows Run lists of the user and machine hives as desktop entry files in the XDG
 * autostart folders, one file per value. A value name maps to a file name by percent encoding,
 * which NameOfFile undoes. Format writes an Exec line a desktop session can start, and also keeps
 * the original data, type and terminator in keys of its own, which Parse reads back. Set, Remove
 * and Clear work through LockedFolder, which holds an exclusive flock while it reads every entry;
 * Values and Find read without the lock. Results are Windows error codes, derived from errno by
 * FromErrno.
 */
#include "platform/Autostart.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "platform/FileNames.h"
#include "platform/Hive.h"
#include "platform/HiveStore.h"
#include "platform/Registry.h"
#include "platform/UniqueFd.h"

namespace autostart {

namespace {

// The key path, compared part by part with hive::SameName, whose values are kept in the folders;
// it applies only below the LocalMachine or CurrentUser root.
constexpr std::array<std::string_view, 5> kRunPath = {"Software", "Microsoft", "Windows",
                                                      "CurrentVersion", "Run"};
constexpr std::string_view kSuffix = ".desktop";
// Keys of the store's own: the value's data after EscapeString, its type, and a flag set when the
// data had no trailing zero byte; Parse reads only these keys.
constexpr std::string_view kValueKey = "X-Korvantis-Run-Value";
constexpr std::string_view kTypeKey = "X-Korvantis-Run-Type";
constexpr std::string_view kUnterminatedKey = "X-Korvantis-Run-Unterminated";

// Larger files are not entries of ours; no need to read them.
constexpr off_t kMaxEntryBytes = 64 << 10;
// A longer name makes FileName return an empty string, and Set then fails with
// ERROR_INVALID_PARAMETER.
constexpr size_t kMaxFileName = 255;

// Characters that make an Exec argument need quotes.
constexpr std::string_view kExecReserved = " \t\n\r\"'\\><~|&;$*?#()`";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Errors not listed here give the otherwise code, so each caller chooses its own read or write
// failure.
uint32_t FromErrno(int e, uint32_t otherwise) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return otherwise;
  }
}

// ---- Names ----

int HexDigit(char c) {
  // -1 tells the caller that a "%" does not start an escape.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value name of an entry's file; "%" not followed by two hex digits stays as it is.
std::optional<std::string> NameOfFile(std::string_view file) {
  // A file counts only when it is "<stem>.desktop" with a non-empty stem and no leading dot, so
  // the dot-named temporary files of ReplaceFile are never taken as entries.
  if (file.size() <= kSuffix.size() || file.front() == '.' ||
      file.substr(file.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  std::string_view stem = file.substr(0, file.size() - kSuffix.size());
  // "@" is the file of the unnamed value, as FileName writes it.
  if (stem == "@") return std::string();
  std::string name;
  for (size_t i = 0; i < stem.size(); ++i) {
    // Example: stem "a%2Fb" gives high 2 and low 15 at i 1, which push byte 47 ('/') and skip two
    // characters, so the result is "a/b"; a "%4" at the end stays as written.
    const int high = stem[i] == '%' && i + 2 < stem.size() ? HexDigit(stem[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(stem[i + 2]) : -1;
    if (low >= 0) {
      name.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      name.push_back(stem[i]);
    }
  }
  return name;
}

// ---- Desktop entry text ----

// The string escapes of desktop entries; blanks at the ends would be lost to trimming.
std::string EscapeString(std::string_view s) {
  // Spaces before the first non-space or after the last one become "\s"; for an all-space string
  // both positions are npos, so every space is escaped.
  const size_t first = s.find_first_not_of(' ');
  const size_t last = s.find_last_not_of(' ');
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    switch (s[i]) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        out += i < first || i > last ? "\\s" : " ";
        break;
      default:
        out.push_back(s[i]);
    }
  }
  return out;
}

std::string UnescapeString(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash that is the last character stays as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    switch (s[++i]) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      // An unknown escape keeps both of its characters, so "\x" stays "\x".
      default:
        out.push_back('\\');
        out.push_back(s[i]);
    }
  }
  return out;
}

// ---- Command lines ----

bool IsShellName(std::string_view s) {
  // Names of letters, digits and underscore not starting with a digit; only those make %NAME%
  // count as a reference.
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return c == '_' || IsAsciiAlnum(static_cast<unsigned char>(c));
  });
}

// A word of the command line: text and, when expanded, the %VAR% references in it.
struct Piece {
  bool variable = false;
  std::string text;  // the variable's name, or literal text
};

// With expand false the whole word becomes one literal piece, and an empty word gives no pieces.
// Example: "%A%x%1%" gives reference A, then the literal "x%1%", because "1" is no shell name.
std::vector<Piece> Pieces(std::string_view word, bool expand) {
  std::vector<Piece> pieces;
  auto literal = [&](std::string_view text) {
    if (pieces.empty() || pieces.back().variable) pieces.push_back(Piece{});
    pieces.back().text.append(text);
  };
  size_t i = 0;
  while (i < word.size()) {
    const size_t open = expand ? word.find('%', i) : std::string_view::npos;
    const size_t close = open == std::string_view::npos ? open : word.find('%', open + 1);
    if (close == std::string_view::npos) {
      literal(word.substr(i));
      break;
    }
    literal(word.substr(i, open - i));
    std::string_view name = word.substr(open + 1, close - open - 1);
    if (IsShellName(name)) {
      pieces.push_back(Piece{true, std::string(name)});
      i = close + 1;
    } else {
      literal("%");  // not a reference: the second "%" may open one
      i = open + 1;
    }
  }
  return pieces;
}

// Variables as they are now, for finding out whether a command line names a file.
std::string ExpandNow(std::string_view text) {
  std::string out;
  for (const Piece& p : Pieces(text, true)) {
    // An unset variable stays as "%NAME%", so the test for a file sees the text as written.
    const char* value = p.variable ? std::getenv(p.text.c_str()) : nullptr;
    out += !p.variable ? p.text : value ? std::string(value) : "%" + p.text + "%";
  }
  return out;
}

bool NamesFile(const std::string& path) {
  struct stat st;
  // Anything stat reaches that is not a directory counts as a file, including a symlink whose
  // target is a file.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The words of a Windows-style command line: a quoted program, or a whole line that
// names a file, or words between blanks; double quotes group blanks into a word.
std::vector<std::string> SplitCommandLine(std::string_view line, bool expand) {
  std::vector<std::string> words;
  std::string_view rest = line;
  // A quoted program runs to the next quote even across blanks; without a closing quote the rest
  // of the line is the program and no arguments follow.
  if (!line.empty() && line.front() == '"') {
    const size_t close = line.find('"', 1);
    words.emplace_back(line.substr(1, close == std::string_view::npos ? close : close - 1));
    rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
  } else if (NamesFile(expand ? ExpandNow(line) : std::string(line))) {
    return {std::string(line)};
  }
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : rest) {
    // Quotes only switch grouping and are dropped, yet a bare "" still sets in_word and makes an
    // empty word.
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (IsBlank(c) && !quoted) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// One argument by the Exec rules: quoted when it holds reserved characters, and "%"
// doubled because Exec gives it a meaning of its own.
std::string ExecArgument(std::string_view arg) {
  // An empty argument is quoted so that it is not lost. Example: a b%c becomes "a b%%c".
  const bool quote = arg.empty() || arg.find_first_of(kExecReserved) != std::string_view::npos;
  std::string out = quote ? "\"" : "";
  for (char c : arg) {
    // Inside quotes these four characters take a backslash.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out.push_back('\\');
    out += c == '%' ? std::string("%%") : std::string(1, c);
  }
  if (quote) out.push_back('"');
  return out;
}

// One shell word in double quotes, with the references left for the shell. An unset
// variable stays as written, as Windows leaves it.
std::string ShellWord(const std::vector<Piece>& pieces) {
  // Example: reference HOME followed by "/bin" gives "${HOME-%HOME%}/bin" in quotes; the shell's
  // ${VAR-word} yields word when VAR is unset.
  std::string out = "\"";
  for (const Piece& p : pieces) {
    if (p.variable) {
      out += "${" + p.text + "-%" + p.text + "%}";
      continue;
    }
    for (char c : p.text) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
  }
  return out + "\"";
}

// ---- The folders ----

uint32_t MakeDirectories(const std::string& dir, mode_t mode) {
  // Creates parents first by recursion; an existing path of any kind, or EEXIST from a racing
  // creator, counts as success, and every level created gets the given mode.
  struct stat st;
  if (dir.empty() || ::stat(dir.c_str(), &st) == 0) return ERROR_SUCCESS;
  if (size_t slash = dir.find_last_of('/'); slash != std::string::npos && slash > 0) {
    if (uint32_t rc = MakeDirectories(dir.substr(0, slash), mode)) return rc;
  }
  if (::mkdir(dir.c_str(), mode) == 0 || errno == EEXIST) return ERROR_SUCCESS;
  return FromErrno(errno, ERROR_CANTWRITE);
}

uint32_t ReadEntry(int dir_fd, const char* file, Entry& out) {
  // O_NONBLOCK stops the open of a FIFO in the folder from hanging; fstat then rejects anything
  // that is not a regular file.
  UniqueFd fd(::openat(dir_fd, file, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntryBytes)
    return ERROR_CANTREAD;
  // Reads at most the size fstat gave; if the file shrinks meanwhile, only what was read is
  // parsed.
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  std::optional<Entry> entry = Parse(text);
  if (!entry) return ERROR_CANTREAD;
  out = std::move(*entry);
  return ERROR_SUCCESS;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The entries of this store in an open folder.
uint32_t ReadFolder(int dir_fd, std::vector<Entry>& out) {
  out.clear();
  // fdopendir owns the descriptor it gets, so it is given a dup and dir_fd stays open for the
  // caller; the dup shares the file offset, hence rewinddir.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(::dup(dir_fd)));
  if (!dir) return FromErrno(errno, ERROR_CANTREAD);
  ::rewinddir(dir.get());
  while (const dirent* d = ::readdir(dir.get())) {
    std::optional<std::string> name = NameOfFile(d->d_name);
    Entry entry;
    // Files whose names do not map, or whose content fails to read or parse, are skipped rather
    // than reported.
    if (!name || ReadEntry(dir_fd, d->d_name, entry)) continue;
    entry.name = std::move(*name);
    entry.file = d->d_name;
    out.push_back(std::move(entry));
  }
  // Sorting by file name makes the order, and so the first match Find picks, independent of
  // readdir.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.file < b.file; });
  return ERROR_SUCCESS;
}

// A list's folder, open and locked against other writers of this store.
class LockedFolder {
 public:
  // A missing folder fails here (ERROR_PATH_NOT_FOUND through FromErrno). The flock, retried on
  // EINTR, lasts until fd_ closes with this object and binds only other flock users; entries are
  // read after locking.
  uint32_t Open(List list) {
    fd_ = UniqueFd(::open(Directory(list).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) return FromErrno(errno, ERROR_CANTREAD);
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return ERROR_CANTWRITE;
    }
    return ReadFolder(fd_.get(), entries_);
  }
  int fd() const { return fd_.get(); }
  // Returns the first entry in file order that hive::SameName matches.
  const Entry* Find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return hive::SameName(e.name, name); });
    return it == entries_.end() ? nullptr : &*it;
  }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  UniqueFd fd_;
  std::vector<Entry> entries_;
};

// Short writes are continued and EINTR retried; a write of 0 counts as failure so the loop cannot
// spin.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Replaces file in the folder at once: readers see the old entry or the new one.
uint32_t ReplaceFile(const std::string& dir, int dir_fd, const std::string& file,
                     const std::string& text) {
  // The temporary file sits in the same folder so the rename stays on one file system; its leading
  // dot keeps NameOfFile from listing it.
  std::string temp = dir + "/.korvantis-run-XXXXXX";
  UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (!out) return FromErrno(errno, ERROR_CANTWRITE);
  // Deletes the temporary file on every early return; clearing temp after the rename disarms it.
  struct Unlinker {
    std::string* path;
    ~Unlinker() {
      if (!path->empty()) ::unlink(path->c_str());
    }
  } unlink_on_failure{&temp};
  // mkostemp creates the file 0600, so it is widened to 0644; fsync runs before the rename so the
  // name never points at content that is not yet on disk.
  if (::fchmod(out.get(), 0644) != 0 || !WriteAll(out.get(), text) || ::fsync(out.get()) != 0)
    return ERROR_CANTWRITE;
  if (::renameat(AT_FDCWD, temp.c_str(), dir_fd, file.c_str()) != 0)
    return FromErrno(errno, ERROR_CANTWRITE);
  temp.clear();
  ::fsync(dir_fd);
  return ERROR_SUCCESS;
}

}  // namespace

// Only the exact Run path below LocalMachine or CurrentUser gives a list; any other root or path
// gives none.
std::optional<List> ListOfKey(int root, const std::vector<std::string>& path) {
  if (path.size() != kRunPath.size()) return std::nullopt;
  for (size_t i = 0; i < path.size(); ++i)
    if (!hive::SameName(path[i], kRunPath[i])) return std::nullopt;
  if (root == hive::kLocalMachine) return List::kMachine;
  if (root == hive::kCurrentUser) return List::kUser;
  return std::nullopt;
}

// True only for keys strictly below a Run key, such as Run\Sub.
bool BelowList(int root, const std::vector<std::string>& path) {
  return path.size() > kRunPath.size() &&
         ListOfKey(root, {path.begin(), path.begin() + kRunPath.size()}).has_value();
}

// Example: XDG_CONFIG_DIRS "rel:/opt/xdg" skips the relative entry and gives "/opt/xdg/autostart";
// with no absolute entry the result is "/etc/xdg/autostart".
std::string Directory(List list) {
  if (list == List::kUser) return hive::UserConfigDirectory() + "/autostart";
  std::string_view dirs;
  if (const char* env = std::getenv("XDG_CONFIG_DIRS")) dirs = env;
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    std::string_view first = dirs.substr(0, colon);
    if (!first.empty() && first.front() == '/') return std::string(first) + "/autostart";
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return "/etc/xdg/autostart";
}

// Only string types, with no zero byte or a single one at the very end; Format drops that zero and
// flags its absence.
bool Storable(uint32_t type, std::string_view data) {
  const size_t zero = data.find('\0');
  return (type == REG_SZ || type == REG_EXPAND_SZ) &&
         (zero == std::string_view::npos || zero + 1 == data.size());
}

// The empty (default) value name maps to "@", the name NameOfFile turns back into the empty name.
std::string FileName(std::string_view value_name) {
  // Bytes of UTF-8 sequences stay: the name is readable in any file manager.
  std::string out = value_name.empty() ? "@" : PercentEncodeFileName(value_name, "+", true);
  out += kSuffix;
  return out.size() <= kMaxFileName ? out : std::string();
}

// Without any %NAME% reference the words become plain Exec arguments. Example with one:
// %HOME%/bin/app -q becomes sh -c with the script exec "${HOME-%HOME%}/bin/app" "-q", which
// ExecArgument quotes and escapes.
std::string ExecValue(std::string_view command_line, bool expand) {
  const std::vector<std::string> words = SplitCommandLine(command_line, expand);
  if (words.empty()) return "true";  // nothing to start
  std::vector<std::vector<Piece>> pieces;
  bool references = false;
  for (const std::string& w : words) {
    pieces.push_back(Pieces(w, expand));
    for (const Piece& p : pieces.back()) references |= p.variable;
  }
  std::string out;
  if (!references) {
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + ExecArgument(w);
    return out;
  }
  // Only a shell expands variables at login.
  std::string script = "exec";
  for (const auto& p : pieces) script += " " + ShellWord(p);
  return "sh -c " + ExecArgument(script);
}

std::string Format(const Entry& entry) {
  // Empty data counts as unterminated, so Unterminated=true is written and Parse adds no zero
  // byte.
  const bool terminated = !entry.data.empty() && entry.data.back() == '\0';
  const std::string_view text(entry.data.data(), entry.data.size() - (terminated ? 1 : 0));
  const bool expand = entry.type == REG_EXPAND_SZ;
  std::string out = "[Desktop Entry]\nType=Application\n";
  out += "Name=" + EscapeString(entry.name.empty() ? "(Default)" : entry.name) + "\n";
  out += "Comment=Started at login\n";
  // ExecArgument's backslashes pass through EscapeString as well and are written doubled, because
  // string escapes are undone before Exec quoting is read.
  out += "Exec=" + EscapeString(ExecValue(text, expand)) + "\n";
  out +=
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n"
      "X-GNOME-Autostart-Delay=5\n"
      "X-LXQt-Need-Tray=true\n"
      "X-KDE-autostart-after=panel\n";
  out += std::string(kValueKey) + "=" + EscapeString(text) + "\n";
  out += std::string(kTypeKey) + "=" + (expand ? "REG_EXPAND_SZ" : "REG_SZ") + "\n";
  if (!terminated) out += std::string(kUnterminatedKey) + "=true\n";
  return out;
}

// Only keys in the [Desktop Entry] group count. The first value and the first type win, while the
// unterminated flag takes its last occurrence. Name and file stay empty; ReadFolder fills them in.
std::optional<Entry> Parse(std::string_view text) {
  std::optional<std::string> value;
  uint32_t type = 0;
  bool terminated = true;
  bool in_main_group = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Lines ending in CRLF are accepted.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!in_main_group || eq == std::string_view::npos) continue;
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
    std::string_view raw = line.substr(eq + 1);
    while (!raw.empty() && IsBlank(raw.front())) raw.remove_prefix(1);
    if (key == kValueKey && !value) {
      value = UnescapeString(raw);
    } else if (key == kTypeKey && type == 0) {
      // An unknown type string becomes ~0u: it blocks any later type line and then fails the final
      // check.
      type = raw == "REG_SZ" ? REG_SZ : raw == "REG_EXPAND_SZ" ? REG_EXPAND_SZ : ~0u;
    } else if (key == kUnterminatedKey) {
      terminated = raw != "true";
    }
  }
  if (!value || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  Entry entry;
  entry.type = type;
  entry.data = std::move(*value);
  if (terminated) entry.data.push_back('\0');
  return entry;
}

// Walks up from the list's folder to the nearest existing ancestor and asks whether the effective
// user may write and search it, so a folder not yet made is judged by where it would be made. A
// stat error other than ENOENT counts as access denied.
uint32_t CheckWritable(List list) {
  std::string dir = Directory(list);
  struct stat st;
  while (::stat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return ERROR_ACCESS_DENIED;
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
  }
  return S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0
             ? ERROR_SUCCESS
             : ERROR_ACCESS_DENIED;
}

// A missing folder is an empty list, not an error.
uint32_t Values(List list, std::vector<Entry>& out) {
  out.clear();
  UniqueFd fd(::open(Directory(list).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno == ENOENT ? ERROR_SUCCESS : FromErrno(errno, ERROR_CANTREAD);
  return ReadFolder(fd.get(), out);
}

// Reads the whole folder and returns the first SameName match in file order.
uint32_t Find(List list, std::string_view name, Entry& out) {
  std::vector<Entry> entries;
  if (uint32_t rc = Values(list, entries)) return rc;
  for (Entry& e : entries) {
    if (hive::SameName(e.name, name)) {
      out = std::move(e);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// Steps run in order: validate, check access, create folders, then lock and read. A name SameName
// matches to an existing entry rewrites that entry's file and keeps its stored name.
uint32_t Set(List list, const Entry& entry) {
  if (!Storable(entry.type, entry.data)) return ERROR_INVALID_PARAMETER;
  if (uint32_t rc = CheckWritable(list)) return rc;
  const std::string dir = Directory(list);
  // The user's folders are private, as the base directory rules ask.
  if (uint32_t rc = MakeDirectories(dir, list == List::kUser ? 0700 : 0755)) return rc;
  LockedFolder folder;
  if (uint32_t rc = folder.Open(list)) return rc;
  Entry stored = entry;
  if (const Entry* existing = folder.Find(entry.name)) {
    stored.name = existing->name;
    stored.file = existing->file;
  } else {
    stored.file = FileName(entry.name);
    if (stored.file.empty()) return ERROR_INVALID_PARAMETER;
    struct stat st;
    // A file already at the new name was not read as an entry (a foreign file or one that failed
    // to parse) and is never overwritten; AT_SYMLINK_NOFOLLOW makes a dangling symlink count too.
    if (::fstatat(folder.fd(), stored.file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      return ERROR_ACCESS_DENIED;  // another program's entry
  }
  return ReplaceFile(dir, folder.fd(), stored.file, Format(stored));
}

// A missing folder means the value does not exist. Only the first matching entry's file is
// deleted; another file that maps to the same name stays.
uint32_t Remove(List list, std::string_view name) {
  LockedFolder folder;
  if (uint32_t rc = folder.Open(list))
    return rc == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : rc;
  const Entry* existing = folder.Find(name);
  if (!existing) return ERROR_FILE_NOT_FOUND;
  if (::unlinkat(folder.fd(), existing->file.c_str(), 0) != 0)
    return FromErrno(errno, ERROR_CANTWRITE);
  return ERROR_SUCCESS;
}

// A missing folder counts as an empty list. Deleting stops at the first failure and leaves the
// remaining files; files that are not entries are never touched.
uint32_t Clear(List list) {
  LockedFolder folder;
  if (uint32_t rc = folder.Open(list)) return rc == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : rc;
  for (const Entry& e : folder.Entries()) {
    if (::unlinkat(folder.fd(), e.file.c_str(), 0) != 0) return FromErrno(errno, ERROR_CANTWRITE);
  }
  return ERROR_SUCCESS;
}

}  // namespace autostart
