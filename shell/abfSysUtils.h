// System helpers of the desktop-integration components: which platform line runs,
// and the lists from which the system starts programs automatically.
#pragma once

#include <string>
#include <utility>

#include "platform/Kernel32.h"
#include "platform/Registry.h"

// Platform facts, worked out once from the platform's version.
struct TabfPlatform {
  bool IsNT = true;
  // Whether the tray takes the extended record (long tips, balloons).
  bool ExtendedTray = true;
};
// From a version record: the NT line with major version 3 or 4, and the 9x line with
// minor version 0, 10 or 90, are the older systems; everything else is extended.
TabfPlatform PlatformFromVersion(const OSVERSIONINFOA& Version);
// The running platform's facts.
const TabfPlatform& abfPlatform();

enum TabfAutoExecKind {
  aekMachineRun,
  aekMachineRunOnce,
  aekUserRun,
  aekUserRunOnce,
  aekServiceRun,
  aekServiceRunOnce
};

// The root key and key path of a list.
std::pair<HKEY, std::string> GetAutoExecKey(TabfAutoExecKind Kind);
// The value name for a program file: its name after the last "\", ":" or "/".
std::string AutoExecValueName(const std::string& FileName);
// Enters FileName into the list; false when it could not (the reason is swallowed).
bool RegisterAutoExec(TabfAutoExecKind Kind, const std::string& FileName);
// Takes FileName out of the list; true when it is gone or was never there.
bool UnregisterAutoExec(TabfAutoExecKind Kind, const std::string& FileName);
// Writes Data under Name in the key (made when missing), as expandable text when it
// holds "%". Raises ERegistryException when the key cannot be opened.
void WriteRegistryText(HKEY Root, const std::string& Key, const std::string& Name,
                       const std::string& Data);
