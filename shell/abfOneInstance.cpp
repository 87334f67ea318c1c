/*
 * Detects a second running copy through two named mutexes whose names share the stem from Stem. A
 * short-lived "CriticalSection" mutex serialises the check between copies; inside it, the
 * "Default" mutex is held for the life of the first copy by a function-local static, so a later
 * copy finds it owned. CheckInstance runs from Loaded and, when a copy exists, hides the main
 * form, optionally shows a message and activates the other copy, then terminates unless the
 * message handler cleared Terminate.
 */
#include "shell/abfOneInstance.h"

#include "framework/Forms.h"
#include "framework/SysUtils.h"
#include "platform/Kernel32.h"
#include "platform/Synch.h"
#include "shell/abfFormUtils.h"

namespace {

// Released and closed when the program ends; destroying the component leaves it.
struct GuardMutex {
  HANDLE handle = nullptr;
  ~GuardMutex() {
    if (handle) {
      ReleaseMutex(handle);
      CloseHandle(handle);
    }
  }
};

// A function-local static, so the mutex is released in the process's static destruction rather
// than with the component.
GuardMutex& Guard() {
  static GuardMutex guard;
  return guard;
}

}  // namespace

HANDLE abfGuardMutex() {
  return Guard().handle;
}

TabfOneInstance::TabfOneInstance(TComponent* AOwner) : TabfComponent(AOwner) {}

void TabfOneInstance::Loaded() {
  TabfComponent::Loaded();
  CheckInstance();
}

// Example: title "Notes" and identifier "X" give "NotesX.OneInstance.". Backslashes are swapped
// because a backslash separates namespaces in kernel object names.
std::string TabfOneInstance::Stem() const {
  TApplication* app = ApplicationOf(this);
  std::string base = exe_name_as_identifier_ ? AnsiUpperCase(ProgramFileName())
                                             : (app ? app->Title() : std::string());
  std::string stem = base + identifier_ + ".OneInstance.";
  for (char& c : stem)
    if (c == '\\') c = '/';
  return stem;
}

bool TabfOneInstance::InstanceExists() {
  if (IsDesigning()) return false;
  bool result = true;
  std::string stem = Stem();
  HANDLE entry = CreateMutexA(nullptr, TRUE, (stem + "CriticalSection").c_str());
  // The check proceeds only when this call created the entry mutex; when it already existed,
  // another copy is mid-check and result stays true.
  if (GetLastError() == 0 && entry) {
    // A second handle of this process to the instance mutex would be dropped: keep one.
    GuardMutex& guard = Guard();
    if (guard.handle) CloseHandle(guard.handle);
    guard.handle = CreateMutexA(nullptr, FALSE, (stem + "Default").c_str());
    // A zero wait fails only when another process owns the mutex; otherwise this process now owns
    // it and keeps it until it ends.
    result = WaitForSingleObject(guard.handle, 0) == WAIT_TIMEOUT;
    ReleaseMutex(entry);
    CloseHandle(entry);
  } else if (entry) {
    // Another copy is inside this check right now.
    CloseHandle(entry);
  }
  return result;
}

bool TabfOneInstance::CheckInstance() {
  if (!InstanceExists()) return false;
  // Set before the message so an OnShowMessage handler can clear it and keep this copy running
  // with its main form restored.
  terminate_ = true;
  TApplication* app = ApplicationOf(this);
  bool show_main_form = app ? app->ShowMainForm() : true;
  if (app) app->SetShowMainForm(false);
  if (show_message_) ShowInstanceMessage();
  if (activate_prev_instance_) ActivatePrevious();
  if (terminate_) {
    if (app) app->Terminate();
  } else if (app) {
    app->SetShowMainForm(show_main_form);
  }
  return true;
}

void TabfOneInstance::ShowInstanceMessage() {
  if (OnShowMessage) {
    OnShowMessage(this, terminate_);
    return;
  }
  TApplication* app = ApplicationOf(this);
  std::string title = app ? app->Title() : std::string();
  std::string text = message_.empty() ? Format(SabfOneInstance_AlreadyRunning, title) : message_;
  if (app) app->MessageBox(text, title, MB_ICONEXCLAMATION);
}

void TabfOneInstance::ActivatePrevious() {
  if (TApplication* app = ApplicationOf(this)) abfActivatePrevious(*app);
}
