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
