#include "shell/abfAutoRun.h"

#include <array>

#include "platform/Kernel32.h"

namespace {

std::string ProgramFileName() {
  std::array<char, 4096> path{};
  DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::string(path.data(), n);
}

}  // namespace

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
