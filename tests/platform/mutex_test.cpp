// Named mutexes across handles, threads and real processes, in a private runtime folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Synch.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder from mkdtemp, with mode 0700, that is removed with everything in it when the test
// ends; the error_code overload keeps the destructor from throwing.
class RuntimeDir {
 public:
  RuntimeDir() {
    char pattern[] = "/tmp/korvantis-runtime-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~RuntimeDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;
  const std::string& Path() const { return dir_; }
  // The folder in which the library keeps one lock file per named mutex, as the counts in these
  // tests show.
  std::string Mutexes() const { return dir_ + "/korvantis-mutex"; }
  int LockFiles() const {
    int n = 0;
    std::error_code ec;
    // A missing folder sets the error and ends the loop at once, so LockFiles is 0 before any
    // named mutex exists.
    for (auto it = fs::directory_iterator(Mutexes(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      ++n;
    return n;
  }

 private:
  std::string dir_;
};

// Owns one HANDLE and closes it on destruction; it can be moved but not assigned, so Open can
// return it and a vector can hold it, and release hands the handle back without closing it.
class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  Handle(Handle&& other) noexcept : h_(other.release()) {}
  Handle& operator=(Handle&&) = delete;
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }

 private:
  HANDLE h_;
};

// Opens a mutex and tells what GetLastError said about it.
Handle Open(const std::string& name, BOOL initial_owner, DWORD* error) {
  // The preset value makes an expected ERROR_SUCCESS prove that CreateMutexA set the error itself.
  SetLastError(12345);
  HANDLE h = CreateMutexA(nullptr, initial_owner, name.c_str());
  *error = GetLastError();
  return Handle(h);
}

// A pipe used to signal between processes; O_CLOEXEC keeps its ends out of any program started by
// exec.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() {
    if (read_ >= 0) ::close(std::exchange(read_, -1));
  }
  void CloseWrite() {
    if (write_ >= 0) ::close(std::exchange(write_, -1));
  }
  // Get sees its 0 only when every copy of the write end is closed, so each process must close the
  // ends it does not use.
  void Put(char c) { [[maybe_unused]] auto n = ::write(write_, &c, 1); }
  // The next byte, or 0 when every writer has gone.
  char Get() {
    char c = 0;
    return ::read(read_, &c, 1) == 1 ? c : 0;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// A forked process that is killed and reaped when the test ends early.
class Child {
 public:
  // The fork happens in the constructor; the child runs fn and leaves through _exit with its
  // result, so it never runs the parent's destructors or the rest of the test.
  template <typename Fn>
  explicit Child(Fn fn) : pid_(::fork()) {
    if (pid_ == 0) ::_exit(fn());
  }
  // A child not yet waited for is killed and reaped here, so a failed ASSERT leaves no process
  // behind.
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  void Kill() { ::kill(pid_, SIGKILL); }
  // The exit code, or -1 when it did not end normally.
  int Wait() {
    int status = 0;
    const bool ok = ::waitpid(pid_, &status, 0) == pid_;
    // Setting the pid to -1 stops the destructor from killing or reaping it a second time.
    pid_ = -1;
    return ok && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_;
};

class MutexTest : public ::testing::Test {
 protected:
  RuntimeDir runtime_;
  // runtime_ is declared first, so the folder exists before XDG_RUNTIME_DIR points at it, and the
  // variable is restored before the folder is removed.
  ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
};

TEST_F(MutexTest, SecondOpenReportsThatTheNameExists) {
  DWORD first = 0, second = 0, again = 0;
  {
    Handle a = Open("Korvantisserverservice.OneInstance.Default", FALSE, &first);
    Handle b = Open("Korvantisserverservice.OneInstance.Default", FALSE, &second);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_NE(a.get(), b.get());
    // Two handles to one name share one object and one lock file.
    EXPECT_EQ(runtime_.LockFiles(), 1);
  }
  // The object went with its last handle, and so did its file.
  EXPECT_EQ(runtime_.LockFiles(), 0);
  Handle c = Open("Korvantisserverservice.OneInstance.Default", FALSE, &again);
  EXPECT_EQ(first, ERROR_SUCCESS);
  EXPECT_EQ(second, ERROR_ALREADY_EXISTS);
  EXPECT_EQ(again, ERROR_SUCCESS);
}

TEST_F(MutexTest, DistinctNamesAreDistinctMutexes) {
  // Each name must map to its own mutex, whatever slashes, dots, escapes or length it holds.
  const std::vector<std::string> names = {
      "App.OneInstance.Default",
      "app.oneinstance.default",  // names match byte for byte
      "C:/Program Files/App.exe.OneInstance.Default",
      "C:%2FProgram Files%2FApp.exe.OneInstance.Default",
      "C:\\Program Files\\App.exe.OneInstance.Default",
      ".",
      "..",
      "\xCA\xEE\xEC\xEF\xE0\xED\xE8\xFF",
      std::string(300, 'x'),
      std::string(300, 'x') + "y",
      std::string(300, '/'),
  };
  std::vector<Handle> open;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DWORD error = 0;
    open.push_back(Open(name, FALSE, &error));
    ASSERT_NE(open.back().get(), nullptr);
    EXPECT_EQ(error, ERROR_SUCCESS);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    DWORD error = 0;
    Handle again = Open(name, FALSE, &error);
    EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
  }
  // Every entry being a regular file shows that no name turned into a subfolder or a path
  // elsewhere.
  for (const auto& e : fs::directory_iterator(runtime_.Mutexes()))
    EXPECT_TRUE(e.is_regular_file()) << e.path();
  EXPECT_EQ(runtime_.LockFiles(), static_cast<int>(names.size()));
}

TEST_F(MutexTest, OwnershipBelongsToOneThreadAndCountsRecursion) {
  DWORD error = 0;
  Handle mine = Open("Shared", TRUE, &error);
  ASSERT_NE(mine.get(), nullptr);

  auto in_other_thread = [](auto fn) {
    std::thread t(fn);
    t.join();
  };
  in_other_thread([&] {
    DWORD e = 0;
    Handle theirs = Open("Shared", TRUE, &e);
    // A create with initial ownership only owns when it makes the object; here another thread
    // already owns it, so the wait times out.
    EXPECT_EQ(e, ERROR_ALREADY_EXISTS);  // initial ownership is not given then
    EXPECT_EQ(WaitForSingleObject(theirs.get(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mine.get(), 0), WAIT_TIMEOUT);
    SetLastError(0);
    // Only the owning thread may release.
    EXPECT_FALSE(ReleaseMutex(mine.get()));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  });

  // Twice owned (creation, then a wait): two releases free it, a third is refused.
  EXPECT_EQ(WaitForSingleObject(mine.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mine.get()));
  // After one of two releases, the creating thread still owns it once, so another thread still
  // cannot take it.
  in_other_thread([&] { EXPECT_EQ(WaitForSingleObject(mine.get(), 0), WAIT_TIMEOUT); });
  EXPECT_TRUE(ReleaseMutex(mine.get()));
  EXPECT_FALSE(ReleaseMutex(mine.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // Fully released, any thread can now take it.
  in_other_thread([&] {
    EXPECT_EQ(WaitForSingleObject(mine.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine.get()));
  });
}

TEST_F(MutexTest, OwnerThreadThatEndedLeavesItAbandoned) {
  DWORD error = 0;
  Handle h = Open("Left", FALSE, &error);
  // The thread ends while owning; the next wait takes ownership but reports WAIT_ABANDONED, and
  // after a release the mutex is normal again.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(h.get()));
  EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_OBJECT_0);
}

TEST_F(MutexTest, WaiterGetsTheMutexOnceItIsReleased) {
  DWORD error = 0;
  Handle h = Open("Handover", TRUE, &error);
  DWORD waited = WAIT_FAILED;
  // The waiter blocks until the creating thread releases; it then owns the mutex and gives it
  // back.
  std::thread waiter([&] {
    waited = WaitForSingleObject(h.get(), INFINITE);
    ReleaseMutex(h.get());
  });
  EXPECT_TRUE(ReleaseMutex(h.get()));
  waiter.join();
  EXPECT_EQ(waited, WAIT_OBJECT_0);
}

TEST_F(MutexTest, UnknownHandlesAreRefused) {
  DWORD error = 0;
  Handle h = Open("Gone", FALSE, &error);
  HANDLE closed = h.release();
  EXPECT_TRUE(CloseHandle(closed));
  int not_a_handle = 0;
  // A closed handle, a pointer to an ordinary int and null are each refused by every call.
  for (HANDLE bad : {closed, static_cast<HANDLE>(&not_a_handle), HANDLE{nullptr}}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseMutex(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST_F(MutexTest, UnnamedMutexIsThisProcessesAlone) {
  DWORD first = 1, second = 1;
  // With an empty name every create makes a separate mutex, so neither reports the name exists and
  // no lock file is made; a is owned by this thread, b by nobody.
  Handle a = Open("", TRUE, &first);
  Handle b = Open("", FALSE, &second);
  EXPECT_EQ(first, ERROR_SUCCESS);
  EXPECT_EQ(second, ERROR_SUCCESS);
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(a.get(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b.get(), 0), WAIT_OBJECT_0);
  }).join();
  EXPECT_EQ(runtime_.LockFiles(), 0);
}

TEST_F(MutexTest, FolderThatIsNotPrivateIsRefused) {
  struct Case {
    const char* what;
    bool needs_root;
    void (*prepare)(const std::string& folder);
  };
  // Each case leaves the lock folder in a state the library must refuse; the chown case runs only
  // as root, since only root may give a folder to another user.
  const Case cases[] = {
      {"open to others", false, [](const std::string& f) { ::mkdir(f.c_str(), 0755); }},
      {"a symbolic link", false,
       [](const std::string& f) {
         ::mkdir((f + ".real").c_str(), 0700);
         EXPECT_EQ(::symlink((f + ".real").c_str(), f.c_str()), 0);
       }},
      {"a file", false, [](const std::string& f) { ::close(::creat(f.c_str(), 0700)); }},
      {"another user's", true,
       [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         EXPECT_EQ(::chown(f.c_str(), 65534, 65534), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && ::geteuid() != 0) continue;
    RuntimeDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
    c.prepare(runtime.Mutexes());
    DWORD error = 0;
    Handle h = Open("Any", TRUE, &error);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  }
}

// ---- Real processes ----

TEST_F(MutexTest, OwnerProcessThatEndsFreesTheMutex) {
  struct Case {
    const char* how;
    bool release;  // the owner releases before it ends
    bool killed;   // else it exits
    DWORD next_wait;
  };
  const Case cases[] = {
      {"killed while owning", false, true, WAIT_ABANDONED},
      {"exits while owning", false, false, WAIT_ABANDONED},
      {"releases, then exits", true, false, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // ready tells the parent the child has created the mutex; closing finish's write end tells the
    // child to go on.
    Pipe ready, finish;
    Child owner([&] {
      ready.CloseRead();
      finish.CloseWrite();
      HANDLE h = CreateMutexA(nullptr, TRUE, "Owned");
      // 'c' only when the child created the mutex fresh and so owns it.
      ready.Put(h && GetLastError() == ERROR_SUCCESS ? 'c' : 'x');
      finish.Get();
      if (c.release) ReleaseMutex(h);
      return 0;
    });
    ready.CloseWrite();
    finish.CloseRead();
    ASSERT_EQ(ready.Get(), 'c');

    DWORD error = 0;
    Handle h = Open("Owned", FALSE, &error);
    EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
    // The child owns it, so this thread cannot take it.
    EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_TIMEOUT);

    if (c.killed) {
      owner.Kill();
      // A killed child has no normal exit, so Wait gives -1.
      EXPECT_EQ(owner.Wait(), -1);
    } else {
      finish.CloseWrite();
      EXPECT_EQ(owner.Wait(), 0);
    }
    // An owner that ended while owning leaves WAIT_ABANDONED whether killed or exited; after its
    // release the wait is plain. Either way this thread now owns it and releases.
    EXPECT_EQ(WaitForSingleObject(h.get(), 0), c.next_wait);
    EXPECT_TRUE(ReleaseMutex(h.get()));
  }
}

TEST_F(MutexTest, MutexOfAKilledProcessIsMadeAnew) {
  Pipe ready;
  Child owner([&] {
    ready.CloseRead();
    HANDLE h = CreateMutexA(nullptr, TRUE, "Solo");
    ready.Put(h ? 'c' : 'x');
    ::pause();
    return 0;
  });
  ready.CloseWrite();
  ASSERT_EQ(ready.Get(), 'c');
  owner.Kill();
  owner.Wait();

  DWORD error = 0;
  // The killed owner's mutex is gone, so this create makes it anew and reports ERROR_SUCCESS.
  Handle h = Open("Solo", TRUE, &error);
  EXPECT_EQ(error, ERROR_SUCCESS);
  // Owned from creation: a wait of this thread only counts up.
  EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_OBJECT_0);
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(h.get(), 0), WAIT_TIMEOUT); }).join();
}

TEST_F(MutexTest, ProcessesStartingTogetherLetExactlyOneOwn) {
  constexpr int kProcesses = 8;
  Pipe go, results, finish;
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < kProcesses; ++i) {
    // Eight children race to create and take one mutex; each sends 'o' for owned, 't' for timed
    // out or 'x' for a failure.
    children.push_back(std::make_unique<Child>([&] {
      go.CloseWrite();
      results.CloseRead();
      finish.CloseWrite();
      go.Get();  // all start when the parent lets go
      HANDLE h = CreateMutexA(nullptr, FALSE, "Race.OneInstance.Default");
      const DWORD r = h ? WaitForSingleObject(h, 0) : WAIT_FAILED;
      results.Put(r == WAIT_OBJECT_0 ? 'o' : r == WAIT_TIMEOUT ? 't' : 'x');
      finish.Get();  // the owner keeps it until every copy has looked
      return h && CloseHandle(h) ? 0 : 1;
    }));
  }
  go.CloseRead();
  results.CloseWrite();
  finish.CloseRead();
  // Closing the last write end makes every child's go.Get return at once.
  go.CloseWrite();

  std::string seen;
  // One byte per child; a child that died early adds a 0 and the counts below fail.
  for (int i = 0; i < kProcesses; ++i) seen.push_back(results.Get());
  // Only now may the owner close its handle, so every child looked while it was still owned.
  finish.CloseWrite();
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 'o'), 1) << seen;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 't'), kProcesses - 1) << seen;
}

}  // namespace
