// Forms and the application object: start-up, the message loop, minimising, the
// main window and the report of failures that leave event handlers.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Controls.h"
#include "framework/WinUser.h"

class QCoreApplication;
class TApplication;
class TIcon;

// The application object a component belongs to (found through its owners), if any.
TApplication* ApplicationOf(const TComponent* AComponent);

// Runs Handler, a step of the program called from the toolkit's event handling. A
// failure that leaves it is reported by the running application and goes no further:
// the toolkit's own frames are not built to be unwound.
void RunGuarded(const std::function<void()>& Handler);

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// bsDialog: a fixed-size window with a caption and a close box only.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

// What closed a modal form.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A top-level window. A form's description is its constructor: it makes each component
// in order and gives it its properties while the form is loading; the application
// object then ends the loading, runs OnCreate and shows the form when it is Visible.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Outer size; the client area is smaller by the frame and the caption.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetClientSize(int AClientWidth, int AClientHeight);
  void SetVisible(bool value) override;

  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Closing the main form terminates the application; another form just hides.
  void Close();
  TWindowState WindowState() const { return window_state_; }
  void SetWindowState(TWindowState value);
  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle value);

  // Shows the form and runs the event loop (deliveries to the main thread go on) until
  // ModalResult is set or the form is closed (mrCancel); then hides it and returns the
  // result. Without a display it returns mrCancel at once.
  int ShowModal();
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int value);
  // The control that has the focus when the form is shown.
  TControl* ActiveControl() const { return active_control_; }
  void SetActiveControl(TControl* value) { active_control_ = value; }
  // Enter clicks the default button (unless a button has the focus), Esc the cancel
  // button. True when a button took the key.
  bool DialogKey(bool escape);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  // Ends loading, runs OnCreate (a failure goes to the application's report and the
  // form still opens) and shows the form when it is Visible.
  void AfterConstruction();

  // Frame metrics of a sizeable window with a caption.
  static constexpr int kFrameWidth = 4;
  static constexpr int kCaptionHeight = 26;

 protected:
  void CaptionChanged() override;
  void UpdateWidgetBounds() override;
  bool WindowIconic() const override;
  void ShowWindowCommand(int nCmdShow) override;

 private:
  friend class TApplication;
  class Window;
  void WidgetResized(int client_width, int client_height);
  void WidgetCloseRequested();
  void WidgetMinimized();
  void FocusActiveControl();

  TWindowState window_state_ = wsNormal;
  TFormBorderStyle border_style_ = bsSizeable;
  bool created_ = false;
  int modal_result_ = mrNone;
  struct ModalLoop;
  ModalLoop* modal_loop_ = nullptr;
  TControl* active_control_ = nullptr;
};

// Message box flags and results.
enum : unsigned {
  MB_OK = 0x0,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1 };

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Starts the toolkit. "--headless" in the arguments, or no display to be had, runs
  // without widgets: message boxes go to standard error. Removes the options it knows.
  // A failure that leaves a handler run by the message loop goes to HandleException
  // and the loop goes on.
  void Initialize(int& argc, char** argv);
  bool Headless() const { return headless_; }

  // The application window: hidden, it stands for the program's taskbar button, and
  // its procedure sees the application's minimising (WM_SIZE with SIZE_MINIMIZED)
  // before the minimise event is raised. Components subclass it to watch that.
  HWND Handle() const { return handle_; }
  static constexpr const char* kWindowClassName = "TApplication";

  template <class T, class... Args>
  T* CreateForm(Args&&... args) {
    T* form = TComponent::Create<T>(this, std::forward<Args>(args)...);
    form->AfterConstruction();
    // The first form becomes the main form once its creation is complete.
    if (!main_form_) main_form_ = form;
    return form;
  }
  TForm* MainForm() const { return main_form_; }

  // Runs the message loop until Terminate. SIGINT and SIGTERM close the main form.
  void Run();
  // Posts a quit request; the message loop ends when it takes it.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles pending messages and run-on-main-thread requests, then returns.
  void ProcessMessages();

  // Minimises the application's windows and raises the minimise event, unless it is
  // minimised already (then nothing happens).
  void Minimize();
  void Restore();
  bool IsMinimized() const { return minimized_; }

  // The application-wide switch for drawing controls with the desktop's visual style;
  // on by default. Controls read it when they paint.
  bool VisualStyles() const { return visual_styles_; }
  void SetVisualStyles(bool value) { visual_styles_ = value; }

  bool ShowMainForm() const { return show_main_form_; }
  void SetShowMainForm(bool value) { show_main_form_ = value; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& value);
  // The program's icon: windows show it in their frames; empty until the program sets it.
  TIcon& Icon() { return *icon_; }
  // The program file's name from after its last path delimiter up to its first ".",
  // every character but the first in lower case.
  static std::string TitleFromFileName(std::string_view path);

  // Shows a message box (modal; deliveries to the main thread go on meanwhile).
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
  // Reports a failure that left an event handler: the message, "." appended when its
  // last character sorts after ".", captioned with the title, error icon, OK.
  void HandleException(std::exception_ptr failure);
  void ShowException(const std::string& message);
  static std::string FailureText(const std::string& message);

  // Replaces the message boxes (tests, embedding): gets text, caption and flags.
  std::function<int(const std::string&, const std::string&, unsigned)> OnMessageBox;

  // Listeners of the application's events (the application-events component).
  void AddMinimizeListener(const void* key, TNotifyEvent handler);
  void AddRestoreListener(const void* key, TNotifyEvent handler);
  void RemoveListeners(const void* key);
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

 private:
  friend class TForm;
  class WindowPeer;
  void InstallSignalHandling();
  void CreateHandle();
  void ApplyIcon();
  // The application window's own procedure, below any hooks.
  void WndProc(TMessage& Message);

  std::unique_ptr<QCoreApplication> qt_;
  HWND handle_ = nullptr;
  WNDPROC window_proc_ = nullptr;
  bool window_visible_ = false;
  std::vector<char*> qt_argv_;
  int qt_argc_ = 0;
  bool headless_ = true;
  bool terminated_ = false;
  bool minimized_ = false;
  bool show_main_form_ = true;
  bool visual_styles_ = true;
  TForm* main_form_ = nullptr;
  std::string title_;
  std::unique_ptr<TIcon> icon_;
  struct Listener {
    const void* key;
    TNotifyEvent handler;
  };
  std::vector<Listener> minimize_listeners_, restore_listeners_;
  struct Signals;
  std::unique_ptr<Signals> signals_;
};
