// Registers a program file to start automatically (at desktop login here), and takes
// it out again when switched off.
#pragma once

#include <string>

#include "shell/abfComponent.h"
#include "shell/abfSysUtils.h"

class TabfAutoRun : public TabfComponent {
 public:
  explicit TabfAutoRun(TComponent* AOwner);

  bool AutoRun() const { return auto_run_; }
  void SetAutoRun(bool value);
  // At run time, the running program file's full path by default.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(const std::string& value);
  TabfAutoExecKind Kind() const { return kind_; }
  void SetKind(TabfAutoExecKind value);

  // Removes the entry, then writes it again when AutoRun is set.
  virtual void UpdateAutoRun();
  virtual void RemoveAutoRun();

 protected:
  void Loaded() override;

 private:
  // Every setter: out with the old values, store, in with the new.
  template <class T>
  void Change(T& field, const T& value);

  bool auto_run_ = false;
  std::string file_name_;
  TabfAutoExecKind kind_ = aekMachineRun;
};
