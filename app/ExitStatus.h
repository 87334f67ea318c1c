// The program's exit status, which service managers and scripts act on.
#pragma once

enum TExitStatus : int {
  kExitOk = 0,                  // ended on request, or another copy runs already
  kExitStartFailed = 1,         // a start-up failure not named below
  kExitUsage = 2,               // the command line is not understood
  kExitPortUnavailable = 3,     // the discovery port could not be opened
  kExitSettingsUnreadable = 4,  // a hive file damaged or unreadable, a setting not valid
};
