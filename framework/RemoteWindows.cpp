#include "framework/RemoteWindows.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/SysUtils.h"
#include "framework/WinUser.h"

// Each published window is a listening sequenced-packet socket "<id>.sock" in a
// folder only the user can enter, with "<id>.desc" beside it holding the class name
// and title. The id starts with the publishing time, so the folder's order is the
// order of publication. Another process connects and asks one-line questions
// ("<seq> iconic"); the answer is "<seq> <number>". The connection stays open while
// the other process holds a window for it, so a peer's end shows as a hang-up.

namespace {

namespace fs = std::filesystem;

constexpr int kAnswerTimeoutMs = 500;
constexpr std::string_view kSocketSuffix = ".sock";
constexpr std::string_view kDescriptionSuffix = ".desc";

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// Calls back on the main thread's loop when the descriptor is readable. Safe to let go
// from inside its own call-back.
class Watch {
 public:
  Watch(int fd, std::function<void()> ready) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, app);
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, notifier_.data(),
                     [ready = std::move(ready)] { ready(); });
  }
  ~Watch() {
    if (QSocketNotifier* n = notifier_) {
      n->setEnabled(false);
      n->deleteLater();
    }
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

 private:
  QPointer<QSocketNotifier> notifier_;
};

// The user's folder of published windows; empty when none can be had safely.
std::string Folder(bool create) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && runtime[0] == '/'
                        ? std::string(runtime) + "/korvantis-windows"
                        : "/tmp/korvantis-windows-" + std::to_string(getuid());
  if (create) mkdir(dir.c_str(), 0700);
  struct stat st {};
  // Someone else's folder (or a link to one) could collect or fake our windows.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return {};
  return dir;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::copy(path.begin(), path.end(), address.sun_path);
  return true;
}

std::string WindowClass(HWND h) {
  char name[256];
  int n = GetClassNameA(h, name, sizeof name);
  return std::string(name, static_cast<size_t>(std::max(n, 0)));
}

std::string WindowTitle(HWND h) {
  std::string text(256, '\0');
  for (;;) {
    int n = GetWindowTextA(h, text.data(), static_cast<int>(text.size()));
    if (n < static_cast<int>(text.size()) - 1) return text.substr(0, static_cast<size_t>(n));
    text.resize(text.size() * 2);
  }
}

struct Description {
  std::string class_name;
  std::string title;
};

std::optional<Description> ReadDescription(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t zero = data.find('\0');
  if (zero == std::string::npos) return std::nullopt;
  return Description{data.substr(0, zero), data.substr(zero + 1)};
}

// Replaced whole, so a reader never sees half of it.
void WriteDescription(const std::string& path, HWND h) {
  std::string data = WindowClass(h) + '\0' + WindowTitle(h);
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) return;
  }
  std::rename(temporary.c_str(), path.c_str());
}

pid_t PidOfId(std::string_view id) {
  // "<time>-<pid>-<seq>"
  size_t first = id.find('-');
  if (first == std::string_view::npos) return 0;
  pid_t pid = 0;
  std::from_chars(id.data() + first + 1, id.data() + id.size(), pid);
  return pid;
}

// ---- The publishing side ----

struct Connection {
  Fd fd;
  std::unique_ptr<Watch> watch;
};

struct Publication {
  HWND window = nullptr;
  std::string id, socket_path, description_path;
  // Who made the files: none until bound, and never a forked child that ends.
  pid_t owner = 0;
  Fd listener;
  std::unique_ptr<Watch> watch;
  std::vector<std::shared_ptr<Connection>> connections;

  ~Publication() {
    if (owner != getpid()) return;
    unlink(description_path.c_str());
    unlink(socket_path.c_str());
  }
};

std::string Answer(HWND h, std::string_view request) {
  size_t space = request.find(' ');
  std::string_view seq = request.substr(0, space);
  std::string_view verb = space == std::string_view::npos ? "" : request.substr(space + 1);
  long result = 0;
  if (verb == "visible") {
    result = IsWindowVisible(h);
  } else if (verb == "iconic") {
    result = IsIconic(h);
  } else if (verb == "front") {
    result = SetForegroundWindow(h);
  } else if (verb.starts_with("show ")) {
    int command = -1;
    std::from_chars(verb.data() + 5, verb.data() + verb.size(), command);
    // The asker's ShowWindow has asked for the visibility already: only the command.
    if (command == SW_RESTORE)
      result = OpenIcon(h);
    else if (command >= 0)
      result = ShowWindow(h, command);
  }
  return std::string(seq) + " " + std::to_string(result);
}

void Serve(const std::weak_ptr<Publication>& publication,
           const std::weak_ptr<Connection>& connection) {
  // Held for the call: answering may unpublish the window and let the connection go.
  std::shared_ptr<Connection> c = connection.lock();
  if (!c) return;
  for (;;) {
    char buffer[256];
    ssize_t n = recv(c->fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    std::shared_ptr<Publication> p = publication.lock();
    if (!p) return;
    if (n <= 0) {
      std::erase(p->connections, c);
      return;
    }
    HWND window = p->window;
    p.reset();
    std::string reply = Answer(window, std::string_view(buffer, static_cast<size_t>(n)));
    send(c->fd.Get(), reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
}

void Accept(const std::weak_ptr<Publication>& publication) {
  std::shared_ptr<Publication> p = publication.lock();
  if (!p) return;
  for (;;) {
    int fd = accept4(p->listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return;
    auto c = std::make_shared<Connection>();
    c->fd = Fd(fd);
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid())
      continue;
    c->watch = std::make_unique<Watch>(
        fd, [publication, weak = std::weak_ptr<Connection>(c)] { Serve(publication, weak); });
    p->connections.push_back(std::move(c));
  }
}

// ---- The finding side ----

// A connection to another process's window, asked on behalf of the proxy window.
struct Link {
  Fd fd;
  std::unique_ptr<Watch> watch;
  unsigned seq = 0;
  bool dead = false;

  // False once the other end has gone; stale answers are dropped on the way.
  bool Alive() {
    while (!dead) {
      pollfd p{fd.Get(), POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return true;
      if (p.revents & (POLLHUP | POLLERR)) {
        dead = true;
        break;
      }
      char buffer[64];
      ssize_t n = recv(fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        dead = true;
    }
    return false;
  }

  std::optional<long> Ask(const std::string& verb);
};

struct Proxy {
  HWND window = nullptr;
  std::shared_ptr<Link> link;
};

struct Registry {
  std::map<HWND, std::shared_ptr<Publication>> published;
  // By the other window's id, so the folder's order is the order of finding.
  std::map<std::string, Proxy> proxies;
  unsigned next_seq = 0;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

// Destroys the proxy windows whose other end has gone (and forgets destroyed ones).
void ReapProxies() {
  std::vector<HWND> doomed;
  auto& proxies = Reg().proxies;
  for (auto it = proxies.begin(); it != proxies.end();) {
    if (IsWindow(it->second.window) && it->second.link->Alive()) {
      ++it;
      continue;
    }
    doomed.push_back(it->second.window);
    it = proxies.erase(it);
  }
  for (HWND h : doomed) DestroyWindow(h);
}

void ReapLater() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [] { ReapProxies(); }, Qt::QueuedConnection);
}

std::optional<long> Link::Ask(const std::string& verb) {
  if (dead) return std::nullopt;
  unsigned id = ++seq;
  std::string request = std::to_string(id) + " " + verb;
  if (send(fd.Get(), request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      dead = true;
      // Not now: the window call that asked still holds the proxy window.
      ReapLater();
    }
    return std::nullopt;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return std::nullopt;
    pollfd p{fd.Get(), POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[64];
    ssize_t n = recv(fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) {
      dead = true;
      ReapLater();
      return std::nullopt;
    }
    std::string_view reply(buffer, static_cast<size_t>(n));
    size_t space = reply.find(' ');
    if (space == std::string_view::npos) continue;
    unsigned answered = 0;
    std::from_chars(reply.data(), reply.data() + space, answered);
    if (answered != id) continue;  // the late answer to a question that timed out
    long value = 0;
    std::from_chars(reply.data() + space + 1, reply.data() + reply.size(), value);
    return value;
  }
}

// Stands in for the other process's window.
class ProxyPeer : public TWindowPeer {
 public:
  explicit ProxyPeer(std::shared_ptr<Link> link) : link_(std::move(link)) {}
  bool IsVisible() const override { return link_->Ask("visible").value_or(0) != 0; }
  bool IsIconic() const override { return link_->Ask("iconic").value_or(0) != 0; }
  void Show(int nCmdShow) override { link_->Ask("show " + std::to_string(nCmdShow)); }
  void BringToFront() override { link_->Ask("front"); }

 private:
  std::shared_ptr<Link> link_;
};

enum class ConnectResult { kConnected, kStale, kUnavailable };

ConnectResult Connect(const std::string& path, Fd& out) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return ConnectResult::kUnavailable;
  Fd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return ConnectResult::kUnavailable;
  if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    out = std::move(fd);
    return ConnectResult::kConnected;
  }
  // Refused: nobody listens there any more (busy would be EAGAIN).
  return errno == ECONNREFUSED ? ConnectResult::kStale : ConnectResult::kUnavailable;
}

void RemoveEntry(const std::string& dir, const std::string& id) {
  unlink((dir + "/" + id + std::string(kDescriptionSuffix)).c_str());
  unlink((dir + "/" + id + std::string(kSocketSuffix)).c_str());
}

std::vector<std::string> ListIds(const std::string& dir) {
  std::vector<std::string> ids;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (name.size() > kSocketSuffix.size() && name.ends_with(kSocketSuffix))
      ids.push_back(name.substr(0, name.size() - kSocketSuffix.size()));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

void PublishWindow(HWND hWnd) {
  if (!IsWindow(hWnd) || !QCoreApplication::instance()) return;
  Registry& reg = Reg();
  if (auto it = reg.published.find(hWnd); it != reg.published.end()) {
    WriteDescription(it->second->description_path, hWnd);
    return;
  }
  std::string dir = Folder(true);
  if (dir.empty()) return;

  auto p = std::make_shared<Publication>();
  p->window = hWnd;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  char id[64];
  std::snprintf(id, sizeof id, "%016llx-%d-%u",
                static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                    static_cast<unsigned long long>(now.tv_nsec),
                static_cast<int>(getpid()), ++reg.next_seq);
  p->id = id;
  p->socket_path = dir + "/" + p->id + std::string(kSocketSuffix);
  p->description_path = dir + "/" + p->id + std::string(kDescriptionSuffix);

  sockaddr_un address;
  if (!SocketAddress(p->socket_path, address)) return;
  Fd fd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd || bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return;
  p->owner = getpid();
  if (listen(fd.Get(), 16) != 0) return;
  p->listener = std::move(fd);
  p->watch = std::make_unique<Watch>(p->listener.Get(),
                                     [weak = std::weak_ptr<Publication>(p)] { Accept(weak); });
  // The socket first: a finder skips a socket without description until it is there.
  WriteDescription(p->description_path, hWnd);
  reg.published.emplace(hWnd, std::move(p));
}

void UnpublishWindow(HWND hWnd) {
  Registry& reg = Reg();
  auto it = reg.published.find(hWnd);
  if (it == reg.published.end()) return;
  // Out of the table first: letting it go may set off calls that come back here.
  std::shared_ptr<Publication> p = std::move(it->second);
  reg.published.erase(it);
}

bool IsRemoteWindow(HWND hWnd) {
  if (!hWnd) return false;
  for (const auto& [id, proxy] : Reg().proxies)
    if (proxy.window == hWnd) return IsWindow(hWnd);
  return false;
}

HWND FindPublishedWindow(HWND hwndAfter, const char* lpszClass, const char* lpszWindow) {
  Registry& reg = Reg();
  // After one of ours: go on from its other window; after anything else: from the first.
  std::string start;
  if (hwndAfter)
    for (const auto& [id, proxy] : reg.proxies)
      if (proxy.window == hwndAfter) start = id;
  ReapProxies();
  std::string dir = Folder(false);
  if (dir.empty()) return nullptr;

  std::vector<std::string> own;
  for (const auto& [window, p] : reg.published) own.push_back(p->id);
  for (const std::string& id : ListIds(dir)) {
    if (id <= start || std::find(own.begin(), own.end(), id) != own.end()) continue;
    std::string socket_path = dir + "/" + id + std::string(kSocketSuffix);
    std::optional<Description> d =
        ReadDescription(dir + "/" + id + std::string(kDescriptionSuffix));
    bool matches = d && (!lpszClass || UpperCase(d->class_name) == UpperCase(lpszClass)) &&
                   (!lpszWindow || d->title == lpszWindow);
    if (!matches) {
      // A dead process's leftover goes when it is seen; a live one is not disturbed.
      pid_t pid = PidOfId(id);
      Fd probe;
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH &&
          Connect(socket_path, probe) == ConnectResult::kStale)
        RemoveEntry(dir, id);
      continue;
    }
    if (auto it = reg.proxies.find(id); it != reg.proxies.end()) {
      SetWindowTitle(it->second.window, d->title);
      return it->second.window;
    }
    auto link = std::make_shared<Link>();
    ConnectResult result = Connect(socket_path, link->fd);
    if (result == ConnectResult::kStale) RemoveEntry(dir, id);
    if (result != ConnectResult::kConnected) continue;
    link->watch = std::make_unique<Watch>(link->fd.Get(), [weak = std::weak_ptr<Link>(link)] {
      if (auto l = weak.lock(); l && !l->Alive()) ReapProxies();
    });
    HWND proxy = CreateFrameworkWindow(d->class_name, d->title, DefWindowProcInstance(),
                                       std::make_unique<ProxyPeer>(link));
    reg.proxies.emplace(id, Proxy{proxy, std::move(link)});
    return proxy;
  }
  return nullptr;
}
