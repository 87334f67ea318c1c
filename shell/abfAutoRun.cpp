/*
 * Keeps one start-up registry entry in step with AutoRun, FileName and Kind: each setter removes
 * the entry under the old values before storing the new one, and Loaded writes it once the stored
 * properties are in. At design time the registry is never touched.
 */
#include "shell/abfAutoRun.h"

#include "framework/SysUtils.h"

TabfAutoRun::TabfAutoRun(TComponent* AOwner) : TabfComponent(AOwner) {
  if (!IsDesigning()) file_name_ = ProgramFileName();
}

template <class T>
void TabfAutoRun::Change(T& field, const T& value) {
  if (field == value) return;
  RemoveAutoRun();
  field = value;
  UpdateAutoRun();
}

void TabfAutoRun::SetAutoRun(bool value) {
  Change(auto_run_, value);
}

void TabfAutoRun::SetFileName(const std::string& value) {
  Change(file_name_, value);
}

void TabfAutoRun::SetKind(TabfAutoExecKind value) {
  Change(kind_, value);
}

void TabfAutoRun::Loaded() {
  TabfComponent::Loaded();
  UpdateAutoRun();
}

void TabfAutoRun::UpdateAutoRun() {
  if (IsDesigning()) return;
  RemoveAutoRun();
  if (auto_run_) RegisterAutoExec(kind_, file_name_);
}

void TabfAutoRun::RemoveAutoRun() {
  if (IsDesigning()) return;
  UnregisterAutoExec(kind_, file_name_);
}
