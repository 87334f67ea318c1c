// A private registry directory for one test, and a way to act as a user that the
// file permissions apply to.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class RegistryTestDir {
 public:
  RegistryTestDir() {
    char pattern[] = "/tmp/korvantis-registry-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    // Readable by the unprivileged user of RunUnprivileged.
    ::chmod(dir_.c_str(), 0755);
    if (const char* old = std::getenv("KORVANTIS_REGISTRY")) old_ = old;
    ::setenv("KORVANTIS_REGISTRY", dir_.c_str(), 1);
  }
  ~RegistryTestDir() {
    if (old_)
      ::setenv("KORVANTIS_REGISTRY", old_->c_str(), 1);
    else
      ::unsetenv("KORVANTIS_REGISTRY");
    ::chmod(dir_.c_str(), 0755);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RegistryTestDir(const RegistryTestDir&) = delete;
  RegistryTestDir& operator=(const RegistryTestDir&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Hive(const std::string& root = "HKEY_LOCAL_MACHINE") const {
    return dir_ + "/" + root + ".reg";
  }
  void Write(const std::string& text, const std::string& root = "HKEY_LOCAL_MACHINE") const {
    std::ofstream(Hive(root), std::ios::binary) << text;
  }
  std::string Read(const std::string& root = "HKEY_LOCAL_MACHINE") const {
    std::ifstream in(Hive(root), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& root = "HKEY_LOCAL_MACHINE") const {
    return std::filesystem::exists(Hive(root));
  }
  // Number of entries in the directory (hives, lock files, stray temporary files).
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }

 private:
  std::string dir_;
  std::optional<std::string> old_;
};

// Starts fn in a child process, as user and group 65534 when this process is root
// (root passes every permission check); the child's exit code is fn's result.
inline pid_t SpawnUnprivileged(const std::function<int()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(250);
    ::_exit(fn() & 0xFF);
  }
  return pid;
}

// The child's result (0..255), or -1 when it did not end normally.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int RunUnprivileged(const std::function<int()>& fn) {
  return WaitChild(SpawnUnprivileged(fn));
}

// Runs fn in a child process that is ended after the given seconds, so that a call
// that would hang fails the test (-1) instead of stopping it.
inline int RunWithin(unsigned seconds, const std::function<int()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    ::_exit(fn() & 0xFF);
  }
  return WaitChild(pid);
}

// Things that may stand where a hive file should be, none of which is read, with the
// reason the store gives. make places one at a path and tells whether it could.
struct NotAHive {
  const char* what;
  std::function<bool(const std::string& path)> make;
  std::string reason;
};

inline std::vector<NotAHive> ThingsThatAreNoHive() {
  return {
      {"directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; },
       "Is a directory"},
      {"FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
       "Not a regular file (a FIFO)"},
      {"link to /dev/zero",
       [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
       "Not a regular file (a character device)"},
      {"broken link",
       [](const std::string& p) { return ::symlink((p + ".gone").c_str(), p.c_str()) == 0; },
       "Broken symbolic link"},
      {"file above 8 MiB",
       [](const std::string& p) {
         std::ofstream(p) << "REGEDIT4\n";
         return ::truncate(p.c_str(), (8 << 20) + 1) == 0;
       },
       "File too large (the limit is 8 MiB)"},
  };
}
