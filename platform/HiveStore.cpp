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

constexpr const char* kRootNames[kRootCount] = {
    "HKEY_CLASSES_ROOT",   "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS", nullptr,
    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

constexpr const char* kMachineDirectory = "/etc/korvantis/registry";

// A hive larger than this is not a hand-kept settings file; refuse rather than
// read it into memory.
constexpr off_t kMaxHiveBytes = 64 << 20;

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
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

bool Writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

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
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the whole file; errno is kept on failure.
bool ReadAll(int fd, std::string& text) {
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > static_cast<size_t>(kMaxHiveBytes)) {
      errno = EFBIG;
      return false;
    }
  }
}

}  // namespace

std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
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
  if (all && *all) return all;
  if (root == kCurrentUser) return UserConfigDirectory() + "/korvantis/registry";
  return kMachineDirectory;
}

std::string HiveFile(int root) {
  return HiveDirectory(root) + "/" + (HasHive(root) ? RootName(root) : "NONE") + ".reg";
}

Loaded Load(int root) {
  Loaded result;
  if (!HasHive(root)) {
    result.error = ERROR_INVALID_HANDLE;
    return result;
  }
  std::string file = HiveFile(root);
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      result.hive.emplace(RootName(root));
      return result;
    }
    result.error = errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTREAD;
    result.diagnostic = file + ": " + std::strerror(errno);
    return result;
  }
  std::string text;
  if (!ReadAll(fd.get(), text)) {
    result.error = ERROR_CANTREAD;
    result.diagnostic = file + ": " + std::strerror(errno);
    return result;
  }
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
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return ERROR_CANTWRITE;
  }

  Loaded loaded = Load(root);
  if (loaded.error) {
    if (diagnostic) *diagnostic = loaded.diagnostic;
    return loaded.error;
  }
  if (uint32_t rc = change(*loaded.hive)) return rc;
  const std::string text = loaded.hive->Serialize();

  struct stat old_st;
  const bool had_file = ::stat(file.c_str(), &old_st) == 0;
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
  if (!WriteAll(out.get(), text) || ::fsync(out.get()) != 0) return ERROR_CANTWRITE;
  if (::rename(temp.path().c_str(), file.c_str()) != 0)
    return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
  temp.Keep();
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return ERROR_SUCCESS;
}

}  // namespace hive
