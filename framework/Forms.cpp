/*
 * Forms and the application object, on top of Qt. A TForm owns a top-level widget (TForm::Window)
 * whose close, resize, state-change and Enter/Escape events come back into the form through
 * RunGuarded. Visibility and window state are stored on the form and only reach the widget once
 * AfterConstruction has ended loading. ShowModal runs a nested event loop that SetModalResult or
 * Close ends. TApplication::Initialize makes the Qt application, headless or with widgets, blocks
 * SIGINT and SIGTERM and reads them from a signal descriptor, and links the Synchronize queue to
 * the event loop; Run then enters the loop until Terminate. Minimize and Restore keep the
 * application window, the main form and the listeners in step.
 */
#include "framework/Forms.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdlib>
#include <iostream>

#include "framework/Icons.h"
#include "framework/QtBridge.h"
#include "framework/RemoteWindows.h"
#include "framework/StdCtrls.h"
#include "framework/SysUtils.h"
#include "framework/Threads.h"
#include "framework/WinUser.h"
#include "platform/CodePage.h"

TApplication* ApplicationOf(const TComponent* AComponent) {
  // Starts with the component itself and walks up its owners; the first TApplication found is
  // returned, nullptr when there is none.
  for (const TComponent* c = AComponent; c; c = c->Owner())
    if (auto* app = dynamic_cast<const TApplication*>(c)) return const_cast<TApplication*>(app);
  return nullptr;
}

namespace {

// The form's controls, depth first.
void ForEachControl(TWinControl* parent, const std::function<void(TControl*)>& visit) {
  // Each control is visited before its own children, in the order of the parent's controls_.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    visit(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) ForEachControl(w, visit);
  }
}

}  // namespace

// The top-level widget of a form: passes resizing, closing and minimising back.
class TForm::Window : public QWidget {
 public:
  explicit Window(TForm* form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The widget never closes itself: the form's Close decides whether to end a modal run, hide,
    // or terminate the application.
    event->ignore();
    RunGuarded([this] { form_->WidgetCloseRequested(); });
  }
  void resizeEvent(QResizeEvent*) override {
    RunGuarded([this] { form_->WidgetResized(width(), height()); });
  }
  void changeEvent(QEvent* event) override {
    // Every change of window state is reported; WidgetMinimized compares it with the application's
    // state.
    if (event->type() == QEvent::WindowStateChange)
      RunGuarded([this] { form_->WidgetMinimized(); });
    QWidget::changeEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    bool handled = false;
    // Only Enter, Return and Escape without modifiers reach DialogKey; when no button takes them,
    // the base handler gets the key.
    if ((enter || key == Qt::Key_Escape) && event->modifiers() == Qt::NoModifier)
      RunGuarded([&] { handled = form_->DialogKey(!enter); });
    if (handled) return;
    QWidget::keyPressEvent(event);
  }

 private:
  TForm* form_;
};

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Loading lasts until AfterConstruction, so while it lasts SetVisible only records the value.
  BeginLoading();
  // The base setter stores false without touching any widget, so every form starts hidden.
  TControl::SetVisible(false);
  if (WidgetsAvailable()) AttachWidget(std::make_unique<Window>(this));
}

TForm::~TForm() {
  Destroying();
  // Exceptions from OnDestroy are swallowed, as a destructor must not throw.
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  // The window's controls go first, then (in the base) the other components, last
  // created first.
  DestroyComponentsIf([](TComponent* c) { return dynamic_cast<TControl*>(c) != nullptr; });
  // The application forgets a main form that is being destroyed, so nothing reaches it afterwards.
  if (TApplication* app = ApplicationOf(this); app && app->main_form_ == this)
    app->main_form_ = nullptr;
}

void TForm::AfterConstruction() {
  EndLoading();
  created_ = true;
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (...) {
      // When an application owns the form, an exception from OnCreate is reported and construction
      // finishes; otherwise the exception goes on to the caller.
      if (TApplication* app = ApplicationOf(this))
        app->HandleException(std::current_exception());
      else
        throw;
    }
  }
  // A Visible set during loading was only stored; calling SetVisible now that created_ is set
  // actually shows the widget.
  if (Visible()) SetVisible(true);
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // The client size is the outer size minus the frame on both sides, and minus the caption as well
  // for the height: an outer width W gives a client width of W − 2·kFrameWidth.
  SetDesignClientSize(AWidth - 2 * kFrameWidth, AHeight - 2 * kFrameWidth - kCaptionHeight);
  // Called again because the call inside TControl::SetBounds ran with the old client size.
  UpdateWidgetBounds();
}

void TForm::SetClientSize(int AClientWidth, int AClientHeight) {
  // The reverse of SetBounds: the outer size is worked out from the client size.
  TControl::SetBounds(Left(), Top(), AClientWidth + 2 * kFrameWidth,
                      AClientHeight + 2 * kFrameWidth + kCaptionHeight);
  SetDesignClientSize(AClientWidth, AClientHeight);
  UpdateWidgetBounds();
}

void TForm::UpdateWidgetBounds() {
  if (QWidget* w = Widget()) {
    // The widget goes to the outer position but takes the client size, as the toolkit sizes a
    // window without its frame and caption.
    w->move(Left(), Top());
    // Dialog and single borders fix the size, so the user cannot resize the window.
    if (border_style_ == bsDialog || border_style_ == bsSingle)
      w->setFixedSize(ClientWidth(), ClientHeight());
    else
      w->resize(ClientWidth(), ClientHeight());
  }
}

void TForm::SetVisible(bool value) {
  TControl::SetVisible(value);
  if (IsLoading() || !created_) return;  // shown once creation is complete
  if (QWidget* w = Widget()) {
    if (!value) {
      w->hide();
    } else if (window_state_ == wsMinimized) {
      w->showMinimized();
    } else if (window_state_ == wsMaximized) {
      w->showMaximized();
    } else {
      w->showNormal();
    }
    // After showing, the focus moves to the active control, if it is still on the form.
    if (value) FocusActiveControl();
  }
}

void TForm::FocusActiveControl() {
  // Only a control still on the form: one that went meanwhile is not touched.
  ForEachControl(this, [this](TControl* c) {
    // Only pointers are compared, so an active_control_ that left the form is never dereferenced.
    if (c == active_control_ && c->Widget()) c->Widget()->setFocus();
  });
}

bool TForm::WindowIconic() const {
  // A minimised window state counts as iconic only while the form is shown.
  return Visible() && window_state_ == wsMinimized;
}

void TForm::ShowWindowCommand(int nCmdShow) {
  switch (nCmdShow) {
    case SW_HIDE:
      Hide();
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      SetWindowState(wsMinimized);
      Show();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      SetWindowState(wsNormal);
      Show();
      break;
    default:
      Show();
  }
}

struct TForm::ModalLoop {
  QEventLoop loop;
};

void TForm::SetBorderStyle(TFormBorderStyle value) {
  border_style_ = value;
  if (QWidget* w = Widget()) {
    Qt::WindowFlags flags = Qt::Window;
    if (value == bsNone) flags |= Qt::FramelessWindowHint;
    if (value == bsDialog)
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    w->setWindowFlags(flags);
    UpdateWidgetBounds();
  }
}

// Without a widget there is no modal run, and the result is mrCancel.
int TForm::ShowModal() {
  QWidget* w = Widget();
  if (!w) return mrCancel;
  modal_result_ = mrNone;
  ModalLoop modal;
  // Hidden and released again on every way out.
  struct Scope {
    TForm* form;
    QWidget* widget;
    ~Scope() {
      form->modal_loop_ = nullptr;
      form->Hide();
      widget->setWindowModality(Qt::NonModal);
    }
  } scope{this, w};
  modal_loop_ = &modal;
  w->setWindowModality(Qt::ApplicationModal);
  Show();
  w->activateWindow();
  // A result already set while showing ends the run without entering the loop.
  if (modal_result_ == mrNone) modal.loop.exec(QEventLoop::DialogExec);
  return modal_result_;
}

void TForm::SetModalResult(int value) {
  modal_result_ = value;
  // Leaving the loop makes exec return in ShowModal, which then returns modal_result_.
  if (value != mrNone && modal_loop_) modal_loop_->loop.exit();
}

bool TForm::DialogKey(bool escape) {
  TButton* focused = nullptr;
  TButton* chosen = nullptr;
  QWidget* focus = QApplication::focusWidget();
  // The first visible, enabled button in depth-first order that is Cancel (for Escape) or Default
  // (for Enter) is chosen.
  ForEachControl(this, [&](TControl* c) {
    auto* b = dynamic_cast<TButton*>(c);
    if (!b || !b->Visible() || !b->Enabled()) return;
    if (focus && b->Widget() == focus) focused = b;
    if (!chosen && (escape ? b->Cancel() : b->Default())) chosen = b;
  });
  // A button with the focus takes Enter itself.
  if (!escape && focused) chosen = focused;
  if (!chosen) return false;
  chosen->Click();
  return true;
}

void TForm::SetWindowState(TWindowState value) {
  window_state_ = value;
  // Applied to the widget only while the form is visible and created; otherwise it is just stored,
  // and SetVisible uses it when showing.
  if (QWidget* w = Widget(); w && Visible() && created_) {
    if (value == wsMinimized)
      w->showMinimized();
    else if (value == wsMaximized)
      w->showMaximized();
    else
      w->showNormal();
  }
}

void TForm::Close() {
  // Closing a modal form ends its modal run with mrCancel instead of hiding it or ending the
  // application.
  if (modal_loop_) {
    SetModalResult(mrCancel);
    return;
  }
  TApplication* app = ApplicationOf(this);
  // Closing the main form terminates the application; any other form is only hidden.
  if (app && app->MainForm() == this)
    app->Terminate();
  else
    Hide();
}

void TForm::CaptionChanged() {
  if (QWidget* w = Widget()) w->setWindowTitle(ToQString(Caption()));
}

void TForm::WidgetResized(int client_width, int client_height) {
  ClientResized(client_width, client_height);
}

void TForm::WidgetCloseRequested() {
  Close();
}

void TForm::WidgetMinimized() {
  QWidget* w = Widget();
  TApplication* app = ApplicationOf(this);
  // Only the main form's minimising is mirrored. Comparing with IsMinimized stops a loop, since
  // Minimize and Restore set the main form's window state in turn.
  if (!w || !app || app->MainForm() != this) return;
  if (w->isMinimized() && !app->IsMinimized())
    app->Minimize();
  else if (!w->isMinimized() && app->IsMinimized())
    app->Restore();
}

// SIGINT and SIGTERM arrive through a signal descriptor, so they are handled on the
// main thread like any other message.
struct TApplication::Signals {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  ~Signals() {
    // The notifier goes before the descriptor is closed, so it never watches a closed descriptor.
    notifier.reset();
    if (fd >= 0) close(fd);
  }
};

namespace {

// The toolkit's application knows the application object it runs for.
struct ApplicationLink {
  explicit ApplicationLink(TApplication* app) : owner(app) {}
  virtual ~ApplicationLink() = default;
  TApplication* owner;
};

// Failures that leave a handler run by the message loop are reported, and the loop
// goes on.
template <class Base>
class GuardedApplication : public Base, public ApplicationLink {
 public:
  GuardedApplication(int& argc, char** argv, TApplication* owner)
      : Base(argc, argv), ApplicationLink(owner) {}
  // Every event delivery is wrapped: an exception is reported through the application, the event
  // counts as unhandled, and the loop goes on.
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Base::notify(receiver, event);
    } catch (...) {
      owner->HandleException(std::current_exception());
      return false;
    }
  }
};

}  // namespace

void RunGuarded(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    // When the Qt application is not one of the guarded ones, there is nobody to report to, and
    // the exception goes on to the caller.
    auto* link = dynamic_cast<ApplicationLink*>(QCoreApplication::instance());
    if (!link) throw;
    link->owner->HandleException(std::current_exception());
  }
}

// The application window stands for the taskbar button and the application's state.
class TApplication::WindowPeer : public TWindowPeer {
 public:
  explicit WindowPeer(TApplication* app) : app_(app) {}
  bool IsVisible() const override { return app_->window_visible_; }
  bool IsIconic() const override { return app_->minimized_; }
  void Show(int nCmdShow) override {
    // Every command but SW_HIDE marks the window visible. Minimise commands minimise, SW_SHOW
    // leaves the state as it is, and any other command restores.
    app_->window_visible_ = nCmdShow != SW_HIDE;
    if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED)
      app_->Minimize();
    else if (nCmdShow != SW_HIDE && nCmdShow != SW_SHOW)
      app_->Restore();
  }
  void BringToFront() override {
    // The application window stands for the main form, so it is the visible main form's window
    // that comes to the front.
    if (app_->main_form_ && app_->main_form_->Visible())
      SetForegroundWindow(app_->main_form_->Handle());
  }

 private:
  TApplication* app_;
};

TApplication::TApplication() : TComponent(nullptr), icon_(std::make_unique<TIcon>()) {
  icon_->OnChange = [this](TObject*) { ApplyIcon(); };
}

void TApplication::ApplyIcon() {
  // Only an application with widgets has a window icon; headless, nothing is applied.
  if (qobject_cast<QApplication*>(qt_.get())) QApplication::setWindowIcon(ToQIcon(icon_->Handle()));
}

TApplication::~TApplication() {
  // The wakeup is removed first, so no request is queued to a Qt application that is being torn
  // down. Components go while Qt still exists, and Qt goes last.
  SetSynchronizeWakeup(nullptr);
  DestroyComponents();
  if (handle_) DestroyWindow(handle_);
  if (window_proc_) FreeObjectInstance(window_proc_);
  signals_.reset();
  qt_.reset();
}

void TApplication::CreateHandle() {
  // Messages to the application window go to WndProc, which passes them to the default procedure.
  window_proc_ = MakeObjectInstance([this](TMessage& m) { WndProc(m); });
  handle_ = CreateFrameworkWindow(kWindowClassName, title_, window_proc_,
                                  std::make_unique<WindowPeer>(this));
  PublishWindow(handle_);
}

void TApplication::WndProc(TMessage& Message) {
  Message.Result = DefWindowProcA(handle_, Message.Msg, Message.WParam, Message.LParam);
}

void TApplication::SetTitle(const std::string& value) {
  title_ = value;
  if (handle_) SetWindowTitle(handle_, value);
}

void TApplication::Initialize(int& argc, char** argv) {
  bool headless = false;
  int kept = 0;
  for (int i = 0; i < argc; ++i) {
    // "--headless" is taken out of argv and argc shrinks: "prog --headless -x" leaves argc 2 with
    // "prog" and "-x".
    if (i > 0 && std::string_view(argv[i]) == "--headless") {
      headless = true;
      continue;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  auto has = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // With none of these variables set there is no display to connect to, so the application runs
  // headless as well.
  if (!has("DISPLAY") && !has("WAYLAND_DISPLAY") && !has("QT_QPA_PLATFORM")) headless = true;
  headless_ = headless;

  // Block the closing signals before any thread starts, so every thread inherits it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  qt_argc_ = argc;
  // The Qt application keeps the argc reference and the argv pointer for its whole life, so both
  // are held in members; argv ends with the customary nullptr.
  qt_argv_.assign(argv, argv + argc);
  qt_argv_.push_back(nullptr);
  if (headless_)
    qt_ = std::make_unique<GuardedApplication<QCoreApplication>>(qt_argc_, qt_argv_.data(), this);
  else
    qt_ = std::make_unique<GuardedApplication<QApplication>>(qt_argc_, qt_argv_.data(), this);
  if (argc > 0) title_ = TitleFromFileName(argv[0]);
  ApplyIcon();
  CreateHandle();

  // Requests from other threads wake the loop by queueing CheckSynchronize to the Qt application's
  // thread.
  SetSynchronizeWakeup([app = qt_.get()] {
    QMetaObject::invokeMethod(
        app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
  });
  // Requests are also run whenever the loop goes idle.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   qt_.get(), [] { CheckSynchronize(); });
  InstallSignalHandling();
}

void TApplication::InstallSignalHandling() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Because the signals were blocked in Initialize, they are delivered only through this
  // descriptor; if it cannot be made, no handling is installed.
  int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) return;
  signals_ = std::make_unique<Signals>();
  signals_->fd = fd;
  signals_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(signals_->notifier.get(), &QSocketNotifier::activated, qt_.get(), [this] {
    signalfd_siginfo info;
    // The descriptor is non-blocking, so reading stops once every pending record has been taken
    // and the notifier does not fire again for them.
    while (read(signals_->fd, &info, sizeof info) == sizeof info) {
    }
    // A signal closes the main form through the same path as the user closing it.
    if (main_form_)
      main_form_->Close();
    else
      Terminate();
  });
}

void TApplication::Run() {
  // Does nothing before Initialize or after Terminate.
  if (!qt_ || terminated_) return;
  if (main_form_ && show_main_form_ && main_form_->Visible()) main_form_->SetVisible(true);
  if (main_form_ && main_form_->Visible() && !headless_) window_visible_ = true;
  // Pending Synchronize requests run once before the loop starts; a Terminate among them skips the
  // loop.
  CheckSynchronize();
  if (!terminated_) qt_->exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  // exit, not quit: quit asks every window to close, and a form answers a close
  // request by terminating again.
  if (qt_)
    QMetaObject::invokeMethod(
        qt_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::ProcessMessages() {
  if (qt_) QCoreApplication::processEvents();
  CheckSynchronize();
}

void TApplication::Minimize() {
  // A repeated call does nothing, which also ends the round trip through the main form's
  // WidgetMinimized.
  if (minimized_) return;
  minimized_ = true;
  // The application window's procedure, hooks first, sees the minimising before the
  // event is raised.
  if (handle_) SendMessageA(handle_, WM_SIZE, SIZE_MINIMIZED, 0);
  if (main_form_) main_form_->SetWindowState(wsMinimized);
  if (OnMinimize) OnMinimize(this);
  // Iterating a copy lets a handler add or remove listeners while the loop runs.
  for (auto listeners = minimize_listeners_; auto& l : listeners) l.handler(this);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (handle_) SendMessageA(handle_, WM_SIZE, SIZE_RESTORED, 0);
  if (main_form_) main_form_->SetWindowState(wsNormal);
  if (OnRestore) OnRestore(this);
  for (auto listeners = restore_listeners_; auto& l : listeners) l.handler(this);
}

std::string TApplication::TitleFromFileName(std::string_view path) {
  std::string name = ExtractFileName(path);
  // The name is cut at its first dot, then all but its first character are lowercased: "MYAPP.bin"
  // becomes "Myapp".
  name = name.substr(0, name.find('.'));
  if (name.size() > 1) name = name.substr(0, 1) + LowerCase(name.substr(1));
  return name;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  if (OnMessageBox) return OnMessageBox(text, caption, flags);
  // Without widgets, the message is written to standard error in UTF-8 and IDOK is returned.
  if (headless_ || !WidgetsAvailable()) {
    std::cerr << AnsiToUtf8(caption) << ": " << AnsiToUtf8(text) << std::endl;
    return IDOK;
  }
  QMessageBox box;
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // The icon is taken from the bits of 0xF0; the box only ever has an OK button, and IDOK is
  // returned.
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    default:
      box.setIcon(QMessageBox::NoIcon);
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return IDOK;
}

std::string TApplication::FailureText(const std::string& message) {
  // A period is added when the last byte sorts after '.': "Disk full" becomes "Disk full.", while
  // "Done." and an empty message stay as they are.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void TApplication::ShowException(const std::string& message) {
  MessageBox(FailureText(message), title_, MB_OK | MB_ICONERROR);
}

void TApplication::HandleException(std::exception_ptr failure) {
  try {
    // Standard exceptions show their what() text; anything else shows a generic text.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown failure");
  }
}

void TApplication::AddMinimizeListener(const void* key, TNotifyEvent handler) {
  // The same key may be added several times; RemoveListeners drops every entry with that key from
  // both lists.
  minimize_listeners_.push_back({key, std::move(handler)});
}

void TApplication::AddRestoreListener(const void* key, TNotifyEvent handler) {
  restore_listeners_.push_back({key, std::move(handler)});
}

void TApplication::RemoveListeners(const void* key) {
  std::erase_if(minimize_listeners_, [key](const Listener& l) { return l.key == key; });
  std::erase_if(restore_listeners_, [key](const Listener& l) { return l.key == key; });
}
