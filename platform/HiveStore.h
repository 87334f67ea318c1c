// Where the hive files live and how they are read and replaced.
//
// One file per root key, "<root name>.reg". KORVANTIS_REGISTRY names one directory
// for all of them; otherwise HKEY_CURRENT_USER lives in the user's configuration
// directory ($XDG_CONFIG_HOME, else ~/.config, + "/korvantis/registry") and every
// other root in the machine-wide "/etc/korvantis/registry".
//
// Readers never lock: a writer replaces the file with rename, so a reader sees the
// old or the new file, never half of one. Writers take an exclusive lock on
// "<root name>.reg.lock" beside the hive and read the hive again under it, so two
// writers never lose each other's changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Hive.h"

namespace hive {

// Roots, numbered like the low bits of the predefined key handles.
enum Root : int {
  kClassesRoot = 0,
  kCurrentUser = 1,
  kLocalMachine = 2,
  kUsers = 3,
  kPerformanceData = 4,
  kCurrentConfig = 5,
  kDynData = 6,
};
inline constexpr int kRootCount = 7;

// Full name of a root key ("HKEY_LOCAL_MACHINE"); nullptr for a root without a hive.
const char* RootName(int root);
bool HasHive(int root);

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string UserConfigDirectory();

std::string HiveDirectory(int root);
std::string HiveFile(int root);

struct Loaded {
  uint32_t error = 0;  // a platform error number; 0 when hive is set
  std::optional<Hive> hive;
  std::string diagnostic;  // why it failed, naming the file (UTF-8)
};

// Reads a root's hive. A missing file is an empty hive. One that is there but cannot be
// read is never taken for missing: ERROR_ACCESS_DENIED when permissions forbid it,
// ERROR_CANTREAD when it is no regular file (a FIFO or device is opened without
// blocking and left unread), a broken link, larger than kMaxHiveBytes or fails to read;
// one that cannot be parsed gives ERROR_BADDB.
Loaded Load(int root);

// 0 when the hive may be written by this process (file, or its directory, or the
// nearest existing parent of that directory), else ERROR_ACCESS_DENIED.
uint32_t CheckWritable(int root);

// Under the writers' lock: reads the hive again, applies change and, when change
// returns 0, replaces the file atomically (temporary file, then rename). Returns
// change's result or the failure; ERROR_NOT_ENOUGH_QUOTA when the hive would grow
// beyond kMaxHiveBytes. On any failure the file is left as it was.
uint32_t Modify(int root, const std::function<uint32_t(Hive&)>& change,
                std::string* diagnostic = nullptr);

}  // namespace hive
