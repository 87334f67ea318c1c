/*
 * Shows the records of Shell_NotifyIconA-style calls as icons in Qt's system tray and sends the
 * user's actions back to their windows as posted callback messages.
 * DesktopNotificationArea::Notify reads each record through ReadNotifyRecord, makes one TrayHost
 * on first use as a child of the QApplication, and adds, changes or removes TrayEntry objects
 * keyed by window and id. Each TrayEntry wraps a QSystemTrayIcon, turns its activations into
 * platform codes through a TTrayClickTranslator and reports balloon show, click and timeout. The
 * host polls once a second for a tray that appears and then broadcasts the "TaskbarCreated"
 * message through BroadcastWindowMessage.
 */
#include "framework/TrayArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <utility>

#include "framework/Icons.h"
#include "framework/Messages.h"
#include "framework/QtBridge.h"
#include "framework/WinUser.h"

namespace {

// How often the tray host is looked for; Qt tells of no host that comes or goes.
constexpr int kHostPollMs = 1000;
// The tip field of the basic record.
constexpr size_t kBasicTipSize = 64;

// A text field: up to the first zero, and never the field's last byte.
std::string FieldText(const CHAR* field, size_t size) {
  // Taking size - 1 keeps the field's last byte out even when it holds no zero: a 64-byte tip with
  // no zero yields 63 characters, because find gives npos and substr then keeps the whole view.
  std::string_view text(field, size - 1);
  return std::string(text.substr(0, text.find('\0')));
}

// Only the low four bits of the flags choose the icon; any value other than NIIF_INFO,
// NIIF_WARNING or NIIF_ERROR shows none.
QSystemTrayIcon::MessageIcon BalloonIcon(DWORD flags) {
  switch (flags & 0x0F) {
    case NIIF_INFO:
      return QSystemTrayIcon::Information;
    case NIIF_WARNING:
      return QSystemTrayIcon::Warning;
    case NIIF_ERROR:
      return QSystemTrayIcon::Critical;
    default:
      return QSystemTrayIcon::NoIcon;
  }
}

// Stands in for an icon without a picture, which Qt would not show.
QIcon BlankIcon() {
  // Sixteen by sixteen transparent pixels make a non-null QIcon, so show() can place the entry
  // before a real picture arrives.
  QPixmap blank(16, 16);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

// One icon in the tray and the window its events go to.
class TrayEntry : public QObject {
 public:
  // The clock starts with the entry and gives the translator milliseconds; the balloon timer is
  // single-shot, so each shown balloon reports at most one NIN_BALLOONTIMEOUT.
  TrayEntry(QObject* parent, HWND hWnd, UINT id)
      : QObject(parent),
        hwnd_(hWnd),
        id_(id),
        tray_(new QSystemTrayIcon(BlankIcon(), this)),
        balloon_timer_(new QTimer(this)) {
    clock_.start();
    balloon_timer_->setSingleShot(true);
    connect(balloon_timer_, &QTimer::timeout, this, [this] { Post(NIN_BALLOONTIMEOUT); });
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              // One activation may yield zero, two or four codes, each posted in order with the
              // entry's id.
              for (LPARAM code :
                   clicks_.Activated(reason, clock_.elapsed(), QApplication::doubleClickInterval()))
                Post(code);
            });
    connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
      // Stopping the timer first keeps a clicked balloon from also reporting a timeout later.
      balloon_timer_->stop();
      Post(NIN_BALLOONUSERCLICK);
    });
  }

  // Only the fields the record carried change the entry; a missing field keeps its old value, and
  // an icon that converts to a null QIcon becomes the blank one.
  void Apply(const TNotifyFields& fields) {
    if (fields.callback_message) message_ = *fields.callback_message;
    if (fields.icon) {
      QIcon icon = ToQIcon(*fields.icon);
      tray_->setIcon(icon.isNull() ? BlankIcon() : icon);
    }
    if (fields.tip) tray_->setToolTip(ToQString(*fields.tip));
  }

  void Show() { tray_->show(); }
  void Hide() { tray_->hide(); }

  void ShowBalloon(const TNotifyFields::Balloon& balloon) {
    // An earlier balloon's pending timeout is dropped before the new one is judged, so an empty
    // text cancels it with no report.
    balloon_timer_->stop();
    // An empty text takes the balloon back; Qt cannot close a shown message, so only
    // its report ends.
    if (balloon.text.empty() || !QSystemTrayIcon::supportsMessages()) return;
    // Clamped so a large UINT cannot turn negative when cast to int; the same value times both the
    // message and the timeout report.
    const int timeout = static_cast<int>(std::min<UINT>(balloon.timeout, INT_MAX));
    tray_->showMessage(ToQString(balloon.title), ToQString(balloon.text),
                       BalloonIcon(balloon.flags), timeout);
    // NIN_BALLOONSHOW is posted before the timer starts, so the show report always comes before
    // the timeout report.
    Post(NIN_BALLOONSHOW);
    balloon_timer_->start(timeout);
  }

 private:
  // Nothing is posted until a record has set a callback message; wParam carries the entry's id and
  // lParam the code.
  void Post(LPARAM code) {
    if (message_) PostMessageA(hwnd_, *message_, id_, code);
  }

  HWND hwnd_;
  UINT id_;
  std::optional<UINT> message_;
  QSystemTrayIcon* tray_;
  QTimer* balloon_timer_;
  QElapsedTimer clock_;
  TTrayClickTranslator clicks_;
};

// The icons of one application, owned by it through Qt so that none outlives it.
class TrayHost : public QObject {
 public:
  // The watch starts with the tray's present state, so a tray already there at startup broadcasts
  // nothing; only a change from absent to present does.
  explicit TrayHost(QObject* app)
      : QObject(app), poll_(new QTimer(this)), watch_(QSystemTrayIcon::isSystemTrayAvailable()) {
    connect(poll_, &QTimer::timeout, this, [this] {
      if (watch_.Appeared(QSystemTrayIcon::isSystemTrayAvailable()))
        BroadcastWindowMessage(RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    });
    poll_->start(kHostPollMs);
  }

  TrayEntry* Find(HWND hWnd, UINT id) const {
    auto it = entries_.find({hWnd, id});
    return it == entries_.end() ? nullptr : it->second;
  }

  TrayEntry* Add(HWND hWnd, UINT id) {
    // The host becomes the entry's Qt parent; an existing key would be overwritten, which Notify
    // avoids by refusing NIM_ADD for a known key.
    return entries_[{hWnd, id}] = new TrayEntry(this, hWnd, id);
  }

  void HideAll() {
    for (auto& [key, entry] : entries_) entry->Hide();
  }

  void Remove(HWND hWnd, UINT id) {
    auto it = entries_.find({hWnd, id});
    if (it == entries_.end()) return;
    // Hidden at once while deletion waits for the event loop; the map forgets the entry now, so
    // Find fails right after.
    it->second->Hide();
    it->second->deleteLater();
    entries_.erase(it);
  }

 private:
  QTimer* poll_;
  TTrayHostWatch watch_;
  // Owned as Qt children.
  std::map<std::pair<HWND, UINT>, TrayEntry*> entries_;
};

class DesktopNotificationArea : public TNotificationArea {
 public:
  ~DesktopNotificationArea() override {
    // The QPointer is null when the application, and with it the host, is already gone.
    if (!host_) return;
    host_->HideAll();
    host_->deleteLater();
  }

  BOOL Notify(DWORD dwMessage, const NOTIFYICONDATAA& Data) override {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Tray icons are widgets-side objects, so only a QApplication and its own thread are served;
    // other calls fail.
    if (!app || QThread::currentThread() != app->thread()) return FALSE;
    if (!host_) host_ = new TrayHost(app);
    const TNotifyFields fields = ReadNotifyRecord(Data);
    TrayEntry* entry = host_->Find(Data.hWnd, Data.uID);
    switch (dwMessage) {
      case NIM_ADD:
        // NIM_ADD fails for a key already shown or when no tray is present; NIM_MODIFY and
        // NIM_DELETE need an existing entry.
        if (entry || !QSystemTrayIcon::isSystemTrayAvailable()) return FALSE;
        entry = host_->Add(Data.hWnd, Data.uID);
        entry->Apply(fields);
        entry->Show();
        break;
      case NIM_MODIFY:
        if (!entry) return FALSE;
        entry->Apply(fields);
        break;
      case NIM_DELETE:
        if (!entry) return FALSE;
        // Returns before the balloon step, so a deleted entry shows no balloon.
        host_->Remove(Data.hWnd, Data.uID);
        return TRUE;
      default:
        return FALSE;
    }
    // A balloon follows a successful add or modify, after the icon and tip are in place.
    if (fields.balloon) entry->ShowBalloon(*fields.balloon);
    return TRUE;
  }

 private:
  // Gone with the application that owns it.
  QPointer<TrayHost> host_;
};

}  // namespace

std::unique_ptr<TNotificationArea> CreateDesktopNotificationArea() {
  return std::make_unique<DesktopNotificationArea>();
}

TNotifyFields ReadNotifyRecord(const NOTIFYICONDATAA& Data) {
  // A cbSize of at least NOTIFYICONDATAA_V2_SIZE counts as the extended record, the only one read
  // for a balloon and a full-size tip.
  const bool extended = Data.cbSize >= NOTIFYICONDATAA_V2_SIZE;
  TNotifyFields fields;
  if (Data.uFlags & NIF_MESSAGE) fields.callback_message = Data.uCallbackMessage;
  if (Data.uFlags & NIF_ICON) fields.icon = Data.hIcon;
  if (Data.uFlags & NIF_TIP)
    fields.tip = FieldText(Data.szTip, extended ? sizeof Data.szTip : kBasicTipSize);
  // Read only when the record is extended and NIF_INFO is set; timeout and flags pass through
  // unchanged.
  if (extended && (Data.uFlags & NIF_INFO))
    fields.balloon = TNotifyFields::Balloon{FieldText(Data.szInfo, sizeof Data.szInfo),
                                            FieldText(Data.szInfoTitle, sizeof Data.szInfoTitle),
                                            Data.uTimeout, Data.dwInfoFlags};
  return fields;
}

std::vector<LPARAM> TTrayClickTranslator::Activated(int Reason, long long Now,
                                                    int DoubleClickInterval) {
  // Within means a time was stored and at most the interval has passed: with an interval of 400,
  // clicks at 100 and 500 pair up, clicks at 100 and 501 do not.
  auto within = [&](const std::optional<long long>& at) {
    return at && Now - *at <= DoubleClickInterval;
  };
  const bool second_click = within(click_);
  const bool reported_double = within(double_click_);
  // Both marks are cleared on every activation, so any other activation between two clicks, such
  // as a context click, breaks the pair.
  click_.reset();
  double_click_.reset();
  switch (Reason) {
    case QSystemTrayIcon::Trigger:
      // With interval 400: Trigger at 0 gives down and up and stores click_; Trigger at 300 gives
      // double click and up and stores double_click_; a DoubleClick at 310 then gives nothing.
      if (second_click) {
        double_click_ = Now;
        return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
      }
      click_ = Now;
      return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
      if (reported_double) return {};
      if (second_click) return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
      // A DoubleClick with no click before it stands for both clicks, so the full sequence is
      // sent.
      return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
      return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
      return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default:
      return {};
  }
}

bool TTrayHostWatch::Appeared(bool Available) {
  // exchange stores the new state and returns the old one, so the result is true only for false
  // followed by true.
  return !std::exchange(available_, Available) && Available;
}
