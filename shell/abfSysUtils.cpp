/*
 * Platform detection and the start-up lists in the registry. The platform facts are worked out
 * once on first use. Each auto-start kind maps to a root key and a Run-style key path, with the
 * program file's bare name as the value name.
 */
#include "shell/abfSysUtils.h"

#include <memory>

#include "framework/Registry.h"
#include "framework/SysUtils.h"

TabfPlatform PlatformFromVersion(const OSVERSIONINFOA& Version) {
  TabfPlatform p;
  p.IsNT = Version.dwPlatformId == VER_PLATFORM_WIN32_NT;
  bool older = false;
  // Example: NT 5.0 has major version 5, so it is extended; a 9x record with minor version 90 is
  // older; any other platform id leaves older false.
  if (p.IsNT)
    older = Version.dwMajorVersion == 3 || Version.dwMajorVersion == 4;
  else if (Version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    older =
        Version.dwMinorVersion == 0 || Version.dwMinorVersion == 10 || Version.dwMinorVersion == 90;
  p.ExtendedTray = !older;
  return p;
}

const TabfPlatform& abfPlatform() {
  static const TabfPlatform platform = [] {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    // An unknown version counts as a current system.
    return GetVersionExA(&v) ? PlatformFromVersion(v) : TabfPlatform{};
  }();
  return platform;
}

namespace {

bool IsServiceKind(TabfAutoExecKind Kind) {
  return Kind == aekServiceRun || Kind == aekServiceRunOnce;
}

}  // namespace

std::pair<HKEY, std::string> GetAutoExecKey(TabfAutoExecKind Kind) {
  static constexpr const char* kBase = "Software\\Microsoft\\Windows\\CurrentVersion\\";
  switch (Kind) {
    case aekMachineRun:
      return {HKEY_LOCAL_MACHINE, std::string(kBase) + "Run"};
    case aekMachineRunOnce:
      return {HKEY_LOCAL_MACHINE, std::string(kBase) + "RunOnce"};
    case aekUserRun:
      return {HKEY_CURRENT_USER, std::string(kBase) + "Run"};
    case aekUserRunOnce:
      return {HKEY_CURRENT_USER, std::string(kBase) + "RunOnce"};
    case aekServiceRun:
      return {HKEY_LOCAL_MACHINE, std::string(kBase) + "RunServices"};
    case aekServiceRunOnce:
      return {HKEY_LOCAL_MACHINE, std::string(kBase) + "RunServicesOnce"};
  }
  // Reached only for a value outside the enumeration; it falls back to the machine Run list.
  return {HKEY_LOCAL_MACHINE, std::string(kBase) + "Run"};
}

std::string AutoExecValueName(const std::string& FileName) {
  // Example: "C:\Apps\tool.exe" and "C:tool.exe" both give "tool.exe"; a name with no separator
  // comes back unchanged.
  size_t pos = FileName.find_last_of("\\:/");
  return pos == std::string::npos ? FileName : FileName.substr(pos + 1);
}

void WriteRegistryText(HKEY Root, const std::string& Key, const std::string& Name,
                       const std::string& Data) {
  TRegistry reg;
  reg.SetRootKey(Root);
  if (!reg.OpenKey(Key, true)) throw ERegistryException(Format("Unable to open the %s key", Key));
  // Text with "%" is stored as an expandable string, so environment variables in the path are
  // expanded when it is read.
  if (Data.find('%') != std::string::npos)
    reg.WriteExpandString(Name, Data);
  else
    reg.WriteString(Name, Data);
}

bool RegisterAutoExec(TabfAutoExecKind Kind, const std::string& FileName) {
  // The service lists are used only off the NT line; there both calls return false without opening
  // the registry.
  if (IsServiceKind(Kind) && abfPlatform().IsNT) return false;
  auto [root, key] = GetAutoExecKey(Kind);
  try {
    WriteRegistryText(root, key, AutoExecValueName(FileName), FileName);
    return true;
  } catch (...) {
    return false;
  }
}

bool UnregisterAutoExec(TabfAutoExecKind Kind, const std::string& FileName) {
  if (IsServiceKind(Kind) && abfPlatform().IsNT) return false;
  auto [root, key] = GetAutoExecKey(Kind);
  TRegistry reg;
  reg.SetRootKey(root);
  // A missing key means there is nothing to remove, yet it reports false.
  if (!reg.OpenKey(key, false)) return false;
  std::string name = AutoExecValueName(FileName);
  // A value already absent counts as removed.
  return reg.ValueExists(name) ? reg.DeleteValue(name) : true;
}
