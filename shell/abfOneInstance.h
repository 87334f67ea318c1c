// Keeps a second copy of the program from running beside the first: at the end of its
// owner's loading it looks for another copy through two named mutexes and, when one
// runs, ends this copy (optionally after a message and bringing the other forward).
#pragma once

#include <functional>
#include <string>

#include "platform/WinTypes.h"
#include "shell/abfComponent.h"

class TabfOneInstance;
using TabfOneInstanceShowMessage = std::function<void(TObject* Sender, bool& Terminate)>;

// The standard text when Message is empty; %s is the application title.
inline constexpr const char* SabfOneInstance_AlreadyRunning =
    "Application \"%s\" is already running.";

class TabfOneInstance : public TabfComponent {
 public:
  explicit TabfOneInstance(TComponent* AOwner);

  bool ActivatePrevInstance() const { return activate_prev_instance_; }
  void SetActivatePrevInstance(bool value) { activate_prev_instance_ = value; }
  bool ExeNameAsIdentifier() const { return exe_name_as_identifier_; }
  void SetExeNameAsIdentifier(bool value) { exe_name_as_identifier_ = value; }
  const std::string& Message() const { return message_; }
  void SetMessage(const std::string& value) { message_ = value; }
  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(const std::string& value) { identifier_ = value; }
  bool ShowMessage() const { return show_message_; }
  void SetShowMessage(bool value) { show_message_ = value; }
  TabfOneInstanceShowMessage OnShowMessage;

  bool Terminate() const { return terminate_; }

  // The mutex names' stem: the title (or the program path in upper case), the
  // identifier and ".OneInstance.", with backslashes turned into slashes.
  std::string Stem() const;

  // Whether another copy runs; when none does, this process becomes the running one.
  virtual bool InstanceExists();
  // Ends this copy when another runs; true when one does.
  virtual bool CheckInstance();

 protected:
  void Loaded() override;
  virtual void ActivatePrevious();
  virtual void ShowInstanceMessage();

 private:
  bool activate_prev_instance_ = true;
  bool exe_name_as_identifier_ = false;
  std::string message_;
  std::string identifier_;
  bool show_message_ = false;
  bool terminate_ = false;
};

// The process's own instance mutex, held from the check until the process ends.
HANDLE abfGuardMutex();
