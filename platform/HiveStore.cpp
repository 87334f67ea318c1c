/*
 * Maps each registry root to one hive file and reads or replaces that file. Load opens the file
 * without blocking, checks its kind and size, reads it up to kMaxHiveBytes and parses it. Modify
 * writes in a fixed order: it checks permissions, makes the directory and takes an exclusive flock
 * on the lock file. Under that lock it reloads the hive, applies the change and serializes within
 * the limit. It then writes a temporary file beside the hive, syncs it, renames it over the hive
 * and syncs the directory. TempFile removes the temporary file on every early return, so a failed
 * write leaves only the old hive.
 */
#include "platform/HiveStore.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Registry.h"
#include "platform/UniqueFd.h"

namespace hive {

namespace {

// Indexed by Root value. Slot 4 (kPerformanceData) is nullptr, so RootName and HasHive reject that
// root just as they reject a number outside 0..6.
constexpr const char* kRootNames[kRootCount] = {
    "HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", nullptr,
    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

constexpr const char* kMachineDirectory = "/etc/korvantis/registry";

// Removes a temporary file unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  // Called only after the rename has succeeded; clearing the path makes the destructor skip its
  // unlink.
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

bool Writable(const std::string& path) {
  // AT_EACCESS tests with the effective user and group, the IDs that open and rename will actually
  // use.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Recurses up to the first existing ancestor and then creates each missing level from the top
// down. For example, "/a/b/c" with only "/a" present makes "/a/b" and then "/a/b/c". EEXIST counts
// as success, since another writer may create the directory between the Exists test and mkdir.
uint32_t MakeDirectories(const std::string& dir) {
  if (dir.empty() || Exists(dir)) return ERROR_SUCCESS;
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (uint32_t rc = MakeDirectories(dir.substr(0, slash))) return rc;
  }
  if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST) return ERROR_SUCCESS;
  return errno == EACCES || errno == EPERM || errno == EROFS ? ERROR_ACCESS_DENIED
                                                             : ERROR_CANTWRITE;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is a failure, so the loop cannot spin without progress; EINTR simply
    // retries.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string TooLarge() {
  return "File too large (the limit is " + std::to_string(kMaxHiveBytes >> 20) + " MiB)";
}

// Reads the whole file, up to the limit; why not, in reason.
bool ReadAll(int fd, std::string& text, std::string& reason) {
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
    // It may have grown since it was measured.
    if (text.size() > kMaxHiveBytes) {
      reason = TooLarge();
      return false;
    }
  }
}

// Why a file of this kind is no hive, or empty for a regular file.
std::string KindProblem(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Not a regular file (a FIFO)";
  if (S_ISCHR(mode)) return "Not a regular file (a character device)";
  if (S_ISBLK(mode)) return "Not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "Not a regular file (a socket)";
  return "Not a regular file";
}

}  // namespace

std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only absolute paths are accepted. An empty or relative XDG_CONFIG_HOME or HOME falls through
  // to the next source, and "/tmp" is the last resort.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
    return std::string(pw->pw_dir) + "/.config";
  return "/tmp";
}

const char* RootName(int root) {
  return root >= 0 && root < kRootCount ? kRootNames[root] : nullptr;
}

bool HasHive(int root) {
  return RootName(root) != nullptr;
}

std::string HiveDirectory(int root) {
  const char* all = std::getenv("KORVANTIS_REGISTRY");
  // A non-empty KORVANTIS_REGISTRY overrides the directory for every root, the user's hive
  // included.
  if (all && *all) return all;
  if (root == kCurrentUser) return UserConfigDirectory() + "/korvantis/registry";
  return kMachineDirectory;
}

std::string HiveFile(int root) {
  // An invalid root yields "NONE.reg"; Load and CheckWritable reject such a root before using the
  // name.
  return HiveDirectory(root) + "/" + (HasHive(root) ? RootName(root) : "NONE") + ".reg";
}

Loaded Load(int root) {
  Loaded result;
  if (!HasHive(root)) {
    result.error = ERROR_INVALID_HANDLE;
    return result;
  }
  const std::string file = HiveFile(root);
  auto fail = [&](uint32_t error, const std::string& reason) {
    result.error = error;
    result.diagnostic = file + ": " + reason;
    return std::move(result);
  };
  // Without blocking: a FIFO or a device in the hive's place must not hang the reader.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    const int open_errno = errno;
    // Missing only when nothing is there, not even a link to something gone.
    struct stat link;
    // lstat failing as well means nothing at all is at the path, so the hive starts empty. ENOTDIR
    // (a path component that is not a directory) counts as missing too.
    if ((open_errno == ENOENT || open_errno == ENOTDIR) && ::lstat(file.c_str(), &link) != 0) {
      result.hive.emplace(RootName(root));
      return result;
    }
    // open said ENOENT but lstat found an entry: a symbolic link whose target is gone.
    if (open_errno == ENOENT && S_ISLNK(link.st_mode))
      return fail(ERROR_CANTREAD, "Broken symbolic link");
    return fail(open_errno == EACCES || open_errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTREAD,
                std::strerror(open_errno));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return fail(ERROR_CANTREAD, std::strerror(errno));
  if (std::string kind = KindProblem(st.st_mode); !kind.empty()) return fail(ERROR_CANTREAD, kind);
  // Rejects an oversized file before reading any of it; ReadAll still checks again while reading.
  if (static_cast<uintmax_t>(st.st_size) > kMaxHiveBytes) return fail(ERROR_CANTREAD, TooLarge());
  std::string text;
  std::string reason;
  if (!ReadAll(fd.get(), text, reason)) return fail(ERROR_CANTREAD, reason);
  // A parse failure leaves hive empty and reports ERROR_BADDB with ParseError's "file:line:
  // reason" text.
  try {
    result.hive.emplace(Hive::Parse(text, RootName(root), file));
  } catch (const ParseError& e) {
    result.error = ERROR_BADDB;
    result.diagnostic = e.what();
  }
  return result;
}

uint32_t CheckWritable(int root) {
  if (!HasHive(root)) return ERROR_INVALID_HANDLE;
  std::string file = HiveFile(root);
  if (Exists(file))
    return Writable(file) && Writable(HiveDirectory(root)) ? 0 : ERROR_ACCESS_DENIED;
  // Not there yet: the nearest existing directory must let us make it.
  std::string dir = HiveDirectory(root);
  // Walks up to the nearest existing ancestor. For "/x/y" with only "/" present: "/x/y", then
  // "/x", then "/". A relative path with no slash ends at ".".
  while (!Exists(dir)) {
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) {
      dir = ".";
      break;
    }
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  return Writable(dir) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

uint32_t Modify(int root, const std::function<uint32_t(Hive&)>& change, std::string* diagnostic) {
  if (uint32_t rc = CheckWritable(root)) return rc;
  const std::string dir = HiveDirectory(root);
  const std::string file = HiveFile(root);
  if (uint32_t rc = MakeDirectories(dir)) return rc;

  const std::string lock_path = file + ".lock";
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Another writer's lock file may not be ours to write; locking needs only reading.
  if (lock_fd < 0 && errno == EACCES) lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
  UniqueFd lock(lock_fd);
  if (lock.get() < 0)
    return errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  // Blocks until other writers release the lock. The lock is dropped when `lock` is closed on
  // return.
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return ERROR_CANTWRITE;
  }

  // Reading again under the lock includes every change committed by a writer that held the lock
  // before us.
  Loaded loaded = Load(root);
  if (loaded.error) {
    if (diagnostic) *diagnostic = loaded.diagnostic;
    return loaded.error;
  }
  // A non-zero result from change returns before anything is written, leaving the file as it was.
  if (uint32_t rc = change(*loaded.hive)) return rc;
  // Never write what could not be read back.
  const std::optional<std::string> text = loaded.hive->Serialize(kMaxHiveBytes);
  if (!text) {
    if (diagnostic)
      *diagnostic =
          file + ": would grow beyond the limit of " + std::to_string(kMaxHiveBytes >> 20) + " MiB";
    return ERROR_NOT_ENOUGH_QUOTA;
  }

  struct stat old_st;
  const bool had_file = ::stat(file.c_str(), &old_st) == 0;
  // The temporary file lives in the hive's directory so that rename stays on one filesystem;
  // mkostemp replaces the XXXXXX suffix.
  std::string pattern = dir + "/." + RootName(root) + ".reg.XXXXXX";
  int raw = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (raw < 0) return errno == EACCES || errno == EROFS ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  UniqueFd out(raw);
  TempFile temp(pattern);
  // Machine hives are for every reader; the user's hive is private.
  mode_t mode = had_file ? (old_st.st_mode & 07777) : (root == kCurrentUser ? 0600 : 0644);
  if (::fchmod(out.get(), mode) != 0) return ERROR_CANTWRITE;
  if (had_file && ::geteuid() == 0) {
    // An administrator's edit keeps the hive's owner.
    [[maybe_unused]] int ignored = ::fchown(out.get(), old_st.st_uid, old_st.st_gid);
  }
  // Syncing before the rename ensures the hive's name never points at data not yet on disk.
  if (!WriteAll(out.get(), *text) || ::fsync(out.get()) != 0) return ERROR_CANTWRITE;
  if (::rename(temp.path().c_str(), file.c_str()) != 0)
    return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  temp.Keep();
  // Syncing the directory makes the rename itself durable. A failure here is ignored, because the
  // hive has already been replaced.
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return ERROR_SUCCESS;
}

}  // namespace hive
