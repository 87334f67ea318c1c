// Runs the real program headless and talks to it over loopback UDP.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The folder holding the built programs (KORVANTIS_BIN_DIR, set by the test runner).
std::string BinDir();

// True while a UDP socket of this network namespace is bound to the port.
bool UdpPortBound(int port);

// Waits until the port is bound (true) or the time-out has passed (false).
bool WaitForUdpPort(int port, std::chrono::milliseconds timeout);

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  void WriteFile(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// A child process with its standard output and error read through pipes.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The next line of standard output (without its end), or nothing after the time-out.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Everything written to standard error so far (waits up to timeout for a first byte).
  std::string ReadError(std::chrono::milliseconds timeout);
  // Closes this side of the standard output pipe: the child's reader has gone.
  void CloseOutput();
  void Signal(int sig);
  // Waits for the end; the exit status, or -1 after the time-out.
  int Wait(std::chrono::milliseconds timeout);
  bool Running();
  int Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_buf_, err_buf_;
  std::optional<int> status_;
};

// A UDP socket bound to a loopback address (port 0: any free port).
class UdpPeer {
 public:
  explicit UdpPeer(int port, const std::string& address = "127.0.0.1");
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;
  int Port() const;
  void SendTo(const std::string& data, int port, const std::string& address = "127.0.0.1");
  struct Datagram {
    std::string data;
    std::string from_address;
    int from_port;
  };
  std::optional<Datagram> Receive(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};
