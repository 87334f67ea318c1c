#include "platform/Synch.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/FileNames.h"
#include "platform/UniqueFd.h"

namespace {

// Byte ranges of a lock file: a shared lock on kExistsByte for every process that has
// the mutex open, an exclusive lock on kOwnerByte for the owner. The file's first byte
// of data is '1' while owned, so the next owner can tell the last one died owning it.
constexpr off_t kExistsByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr char kOwned = '1';
constexpr char kFree = '0';

// A file name longer than this keeps a prefix and a hash of the whole name.
constexpr size_t kMaxFileName = 200;

DWORD FromErrno(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
    case ENOLCK:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_HANDLE;
  }
}

// 0, or the errno of a lock request on one byte.
int LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

bool Busy(int e) {
  return e == EAGAIN || e == EACCES;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The user's folder of lock files, made when missing. Anything but a folder of this
// user that no one else may enter is refused: another user could hold our names.
// A runtime folder of another user (an environment kept across su or sudo) is passed
// over, so that our folder there cannot lock that user out later.
DWORD MutexDirectory(std::string& dir) {
  struct stat st;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::geteuid())
    dir = std::string(runtime) + "/korvantis-mutex";
  else
    dir = "/tmp/korvantis-mutex-" + std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) == 0) {
    ::chmod(dir.c_str(), 0700);  // the umask may have taken bits we need
  } else if (errno != EEXIST) {
    return FromErrno(errno);
  }
  if (::lstat(dir.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700)
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Names hold any byte; file names may not hold "/" and should not start hidden.
std::string FileNameOf(std::string_view name) {
  std::string out = PercentEncodeFileName(name);
  if (out.size() > kMaxFileName) {
    // "~" never appears in an encoded name, so a shortened name never equals a full one.
    static constexpr char kHex[] = "0123456789ABCDEF";
    uint64_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    out.resize(kMaxFileName - 17);
    out.push_back('~');
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(h >> shift) & 15]);
  }
  return out;
}

// A mutex as this process has it: one open file description for all its handles.
// Ownership inside the process belongs to a thread and counts recursion.
struct MutexObject {
  std::string path;  // empty for a mutex of this process only
  pid_t pid = ::getpid();
  UniqueFd fd;
  std::mutex m;
  pid_t owner = 0;
  uint32_t count = 0;

  ~MutexObject() {
    // The last process to let go takes the file away; a converted lock shows there is
    // none left. An inherited descriptor is the parent's and not to be touched.
    if (!path.empty() && pid == ::getpid() && LockByte(fd.get(), kExistsByte, F_WRLCK, false) == 0)
      ::unlink(path.c_str());
  }

  void SetOwnedFlag(char flag) const { [[maybe_unused]] auto n = ::pwrite(fd.get(), &flag, 1, 0); }
  bool OwnedFlag() const {
    char flag = kFree;
    return ::pread(fd.get(), &flag, 1, 0) == 1 && flag == kOwned;
  }
};

// The mutexes a thread has taken. When the thread ends still owning one, the process
// keeps the lock but no thread owns it: the next thread to wait takes it as abandoned.
class ThreadOwnership {
 public:
  ~ThreadOwnership() {
    const pid_t self = ::gettid();
    for (auto& weak : taken_) {
      if (auto o = weak.lock()) {
        std::lock_guard lock(o->m);
        if (o->count > 0 && o->owner == self) o->owner = 0;
      }
    }
  }
  void Add(const std::shared_ptr<MutexObject>& o) {
    std::erase_if(taken_, [](const auto& w) { return w.expired(); });
    taken_.push_back(o);
  }

 private:
  std::vector<std::weak_ptr<MutexObject>> taken_;
};

thread_local ThreadOwnership this_thread_ownership;

// Opens the lock file at path and joins its holders. existed tells whether some
// process held it already.
DWORD OpenNamed(const std::string& path, bool initial_owner, UniqueFd& out, bool& existed) {
  // Each turn fails only when the last holder removed the file in between.
  for (int attempt = 0; attempt < 100; ++attempt) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.get() < 0) return FromErrno(errno);
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0) return FromErrno(errno);
    if (!S_ISREG(opened.st_mode)) return ERROR_INVALID_HANDLE;
    int rc = LockByte(fd.get(), kExistsByte, F_WRLCK, false);
    existed = rc != 0;
    if (existed) {
      if (!Busy(rc)) return FromErrno(rc);
      // Waits only while a creator sets the object up.
      if ((rc = LockByte(fd.get(), kExistsByte, F_RDLCK, true))) return FromErrno(rc);
    }
    struct stat now;
    if (::stat(path.c_str(), &now) != 0 || !SameFile(opened, now)) continue;
    if (!existed) {
      // Alone with the file: whatever a dead owner left in it is stale.
      const char flag = initial_owner ? kOwned : kFree;
      if (::pwrite(fd.get(), &flag, 1, 0) != 1) return FromErrno(errno);
      if (initial_owner && (rc = LockByte(fd.get(), kOwnerByte, F_WRLCK, false)))
        return FromErrno(rc);
      if ((rc = LockByte(fd.get(), kExistsByte, F_RDLCK, false))) return FromErrno(rc);
    }
    out = std::move(fd);
    return ERROR_SUCCESS;
  }
  return ERROR_ACCESS_DENIED;
}

// Open handles and the named objects behind them.
class HandleTable {
 public:
  static HandleTable& Get() {
    static HandleTable table;
    return table;
  }

  HANDLE Create(bool initial_owner, std::string_view name) {
    std::lock_guard lock(m_);
    std::shared_ptr<MutexObject> object;
    bool existed = false;
    std::string path;
    if (!name.empty()) {
      std::string dir;
      if (DWORD rc = MutexDirectory(dir)) return Fail(rc);
      path = dir + "/" + FileNameOf(name);
      if (auto it = named_.find(path); it != named_.end()) {
        object = it->second.lock();
        if (object && object->pid != ::getpid()) object.reset();  // the parent's, before fork
      }
      existed = object != nullptr;
    }
    if (!object) {
      object = std::make_shared<MutexObject>();
      if (name.empty()) {
        object->fd = UniqueFd(::memfd_create("korvantis-mutex", MFD_CLOEXEC));
        if (object->fd.get() < 0) return Fail(FromErrno(errno));
        if (initial_owner && LockByte(object->fd.get(), kOwnerByte, F_WRLCK, false) != 0)
          return Fail(ERROR_NOT_ENOUGH_MEMORY);
      } else {
        if (DWORD rc = OpenNamed(path, initial_owner, object->fd, existed)) return Fail(rc);
        object->path = path;
        named_[path] = object;
      }
      if (initial_owner && !existed) {
        object->owner = ::gettid();
        object->count = 1;
        this_thread_ownership.Add(object);
      }
    }
    auto handle = std::make_unique<Handle>(Handle{std::move(object)});
    HANDLE h = handle.get();
    handles_.emplace(h, std::move(handle));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  }

  std::shared_ptr<MutexObject> Find(HANDLE h) {
    std::lock_guard lock(m_);
    auto it = handles_.find(h);
    if (it == handles_.end() || it->second->object->pid != ::getpid()) return nullptr;
    return it->second->object;
  }

  bool Close(HANDLE h) {
    std::lock_guard lock(m_);
    auto it = handles_.find(h);
    if (it == handles_.end()) return false;
    const std::string path = it->second->object->path;
    handles_.erase(it);  // the last handle lets the object go, under the lock
    if (auto n = named_.find(path); n != named_.end() && n->second.expired()) named_.erase(n);
    return true;
  }

 private:
  struct Handle {
    std::shared_ptr<MutexObject> object;
  };

  static HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
  }

  std::mutex m_;
  std::unordered_map<HANDLE, std::unique_ptr<Handle>> handles_;
  std::unordered_map<std::string, std::weak_ptr<MutexObject>> named_;
};

enum class Take { kTaken, kAbandoned, kBusy, kFailed };

Take TryTake(const std::shared_ptr<MutexObject>& object) {
  MutexObject& o = *object;
  std::lock_guard lock(o.m);
  const pid_t self = ::gettid();
  if (o.count > 0) {
    if (o.owner == self) {
      ++o.count;
      return Take::kTaken;
    }
    if (o.owner != 0) return Take::kBusy;
    // Left by a thread of this process that ended owning it.
    o.owner = self;
    o.count = 1;
    this_thread_ownership.Add(object);
    return Take::kAbandoned;
  }
  const int rc = LockByte(o.fd.get(), kOwnerByte, F_WRLCK, false);
  if (rc) return Busy(rc) ? Take::kBusy : Take::kFailed;
  const bool abandoned = o.OwnedFlag();
  if (!abandoned) o.SetOwnedFlag(kOwned);
  o.owner = self;
  o.count = 1;
  this_thread_ownership.Add(object);
  return abandoned ? Take::kAbandoned : Take::kTaken;
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  return HandleTable::Get().Create(bInitialOwner != FALSE, lpName ? lpName : "");
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  std::shared_ptr<MutexObject> object = HandleTable::Get().Find(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  auto pause = std::chrono::milliseconds(1);
  while (true) {
    switch (TryTake(object)) {
      case Take::kTaken:
        return WAIT_OBJECT_0;
      case Take::kAbandoned:
        return WAIT_ABANDONED;
      case Take::kFailed:
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
      case Take::kBusy:
        break;
    }
    if (dwMilliseconds == 0) return WAIT_TIMEOUT;
    auto step = pause;
    if (dwMilliseconds != INFINITE) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return WAIT_TIMEOUT;
      step = std::min(step, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(step);
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

BOOL ReleaseMutex(HANDLE hMutex) {
  std::shared_ptr<MutexObject> object = HandleTable::Get().Find(hMutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(object->m);
  if (object->count == 0 || object->owner != ::gettid()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--object->count == 0) {
    object->owner = 0;
    // Cleared before the lock goes, so the next owner never reads a stale flag.
    object->SetOwnedFlag(kFree);
    LockByte(object->fd.get(), kOwnerByte, F_UNLCK, false);
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  if (!HandleTable::Get().Close(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
