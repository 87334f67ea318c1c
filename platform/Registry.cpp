/*
 * Implements the advapi32 "A" registry calls over the hive store and the autostart lists. Each
 * call turns its handle into a Target (root, path, rights) with Resolve and splits any sub-key
 * path into UTF-8 names. If the resulting full path names a Run list, the call goes to the
 * autostart list instead. Otherwise it loads the root's hive afresh and finds the key by path.
 * Writes go through hive::Modify with a lambda that finds the key again in the hive it is handed,
 * so nothing found before the lock is reused inside it. Open rights are fixed once by Grant from
 * the store's writability; value calls check them again through Begin.
 */
#include "platform/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Autostart.h"
#include "platform/CodePage.h"
#include "platform/HiveStore.h"

// An open key: its root and the names of its path (as the hive spells them), and
// the rights it was opened with.
struct HKEY__ {
  // Resolve and RegCloseKey accept a non-predefined handle only while this tag is present;
  // RegCloseKey zeroes it before freeing the object.
  static constexpr uint64_t kAlive = 0x4B4F52564B455921ull;
  uint64_t tag = kAlive;
  int root = 0;
  // Names as the hive spells them, taken from Key::Name() at open or create, not as the caller
  // typed them.
  std::vector<std::string> path;
  // The rights Grant returned at open; Begin compares each call's needed rights against these.
  REGSAM access = 0;
};

namespace {

// Standard rights that Registry.h does not declare; together with the KEY_ bits they make up
// kWritingRights.
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericRead = 0x80000000;
// Asking for any of these on a store that cannot be written makes Grant fail with
// ERROR_ACCESS_DENIED.
constexpr REGSAM kWritingRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The root number of a predefined handle, or -1.
int PredefinedRoot(HKEY h) {
  const auto v = reinterpret_cast<LONG_PTR>(h);
  // Built the same way as the header's HKEY_ constants, so the comparison matches their
  // sign-extended values. For example, HKEY_LOCAL_MACHINE minus first gives root 2; anything
  // outside [first, first + kRootCount) gives -1.
  const LONG_PTR first = static_cast<LONG_PTR>(LONG(0x80000000));
  return v >= first && v < first + hive::kRootCount ? static_cast<int>(v - first) : -1;
}

// What a handle stands for.
struct Target {
  int root = -1;
  std::vector<std::string> path;
  REGSAM access = 0;
  // Set for root handles, whose path is empty; RegOpenKeyExA uses it to pick ERROR_FILE_NOT_FOUND
  // over ERROR_KEY_DELETED.
  bool predefined = false;
};

// A predefined root is granted KEY_ALL_ACCESS without looking at writability, so writes through it
// are left to hive::Modify. A root without a hive counts as an invalid handle.
LONG Resolve(HKEY h, Target& t) {
  if (!h) return ERROR_INVALID_HANDLE;
  if (int root = PredefinedRoot(h); root >= 0) {
    if (!hive::HasHive(root)) return ERROR_INVALID_HANDLE;
    t.root = root;
    t.access = KEY_ALL_ACCESS;
    t.predefined = true;
    return ERROR_SUCCESS;
  }
  if (h->tag != HKEY__::kAlive) return ERROR_INVALID_HANDLE;
  t.root = h->root;
  t.path = h->path;
  t.access = h->access;
  return ERROR_SUCCESS;
}

// Sub-key names of a path in the ANSI code page ("a\b\c", a trailing "\" allowed).
LONG SplitPath(LPCSTR sub_key, std::vector<std::string>& names) {
  // A null or empty path adds no names, which means the handle's own key.
  if (!sub_key || !*sub_key) return ERROR_SUCCESS;
  std::string_view path(sub_key);
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  // Only one trailing backslash is dropped. "a\b\" gives a and b, while "a\b\\" and "a\\b" each
  // leave an empty name and fail with ERROR_BAD_PATHNAME.
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('\\', start);
    std::string_view name =
        path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    // Each name is converted on its own. On failure, names may already hold some entries, but
    // every caller returns at once.
    names.push_back(AnsiToUtf8(name));
    if (slash == std::string_view::npos) return ERROR_SUCCESS;
    start = slash + 1;
  }
}

// A name the store can hold: the hive file is line-based.
bool StorableName(std::string_view name, size_t max_length) {
  // The length limit counts characters of the UTF-8 name, not bytes.
  return name.find_first_of("\r\n") == std::string_view::npos &&
         hive::CharacterCount(name) <= max_length;
}

// Sub-keys that may be made below a handle's key: names and depth within the limits.
LONG CheckNewKeys(const Target& t, const std::vector<std::string>& names) {
  // The depth is the handle's depth plus the new names: a handle 510 deep with "a\b\c" reaches
  // 513. This check runs even when every key already exists.
  if (t.path.size() + names.size() > hive::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  for (const std::string& name : names)
    if (!StorableName(name, hive::kMaxKeyNameLength)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// The rights an open grants, or ERROR_ACCESS_DENIED when they need writing and the
// store behind the key cannot be written.
LONG Grant(REGSAM desired, bool writable, REGSAM& granted) {
  // The WOW64 view bits are ignored, and the generic bits expand to their KEY_ sets. The final
  // mask removes the generic and MAXIMUM_ALLOWED bits themselves. GENERIC_READ on a read-only
  // store yields KEY_READ (0x20019) and succeeds; GENERIC_WRITE yields KEY_WRITE, whose
  // KEY_SET_VALUE is a writing right, and is denied.
  REGSAM sam = desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (sam & kGenericRead) sam |= KEY_READ;
  if (sam & kGenericExecute) sam |= KEY_EXECUTE;
  if (sam & kGenericWrite) sam |= KEY_WRITE;
  if (sam & kGenericAll) sam |= KEY_ALL_ACCESS;
  // MAXIMUM_ALLOWED never fails: on a read-only store it falls back to KEY_READ.
  if (sam & kMaximumAllowed) sam |= writable ? KEY_ALL_ACCESS : KEY_READ;
  sam &= KEY_ALL_ACCESS;
  if ((sam & kWritingRights) && !writable) return ERROR_ACCESS_DENIED;
  granted = sam;
  return ERROR_SUCCESS;
}

// The hive of a handle's root and the handle's key in it.
struct Opened {
  // Owns the hive that key points into, so both must stay together for as long as key is used.
  hive::Loaded loaded;
  hive::Key* key = nullptr;
};

LONG OpenTarget(const Target& t, Opened& o) {
  o.loaded = hive::Load(t.root);
  if (o.loaded.error) return static_cast<LONG>(o.loaded.error);
  o.key = o.loaded.hive->Find(t.path);
  // The handle's path existed when it was opened, so a missing key now means it was deleted since.
  return o.key ? ERROR_SUCCESS : static_cast<LONG>(ERROR_KEY_DELETED);
}

LONG Begin(HKEY h, REGSAM needed, Target& t) {
  if (LONG rc = Resolve(h, t)) return rc;
  // Every needed bit must be present. A root handle holds KEY_ALL_ACCESS, so it passes every
  // check.
  return (t.access & needed) == needed ? ERROR_SUCCESS : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

HKEY NewHandle(int root, std::vector<std::string> path, REGSAM access) {
  auto key = std::make_unique<HKEY__>();
  key->root = root;
  key->path = std::move(path);
  key->access = access;
  return key.release();  // owned by the caller until RegCloseKey
}

// The Run lists are autostart folders, not hive keys; a handle's path says which.
std::optional<autostart::List> RunList(const Target& t) {
  return autostart::ListOfKey(t.root, t.path);
}

// The full path is matched against the Run lists before any hive is loaded.
std::vector<std::string> Below(const Target& t, const std::vector<std::string>& names) {
  std::vector<std::string> path = t.path;
  path.insert(path.end(), names.begin(), names.end());
  return path;
}

// A list always exists; writing rights need its folder to be writable.
LONG OpenRunList(int root, std::vector<std::string> path, autostart::List list, REGSAM desired,
                 PHKEY result) {
  REGSAM granted;
  // Writability is judged by the list's folder, not by any hive file.
  if (LONG rc = Grant(desired, autostart::CheckWritable(list) == ERROR_SUCCESS, granted)) return rc;
  *result = NewHandle(root, std::move(path), granted);
  return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR name) {
  // A null name selects the key's default value, whose name is empty.
  return name ? AnsiToUtf8(name) : std::string();
}

// The bytes a caller sees: string types in the ANSI code page.
std::string CallerData(const hive::Value& v) {
  // Other types pass through as raw bytes.
  return IsStringType(v.type) ? Utf8ToAnsi(v.data) : v.data;
}

LONG CopyData(const std::string& data, LPBYTE lpData, LPDWORD lpcbData) {
  // Without lpcbData there is nothing to report. Callers that pass lpData have already rejected a
  // null lpcbData.
  if (!lpcbData) return ERROR_SUCCESS;
  const auto size = static_cast<DWORD>(data.size());
  if (lpData) {
    // Data of 10 bytes with *lpcbData 8 reports 10 and ERROR_MORE_DATA, and copies nothing.
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.data(), data.size());
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

// A name into a caller's buffer of *cch characters with the terminating zero.
LONG CopyName(const std::string& utf8, LPSTR buffer, LPDWORD cch) {
  if (!buffer || !cch) return ERROR_INVALID_PARAMETER;
  const std::string name = Utf8ToAnsi(utf8);
  // The name "Run" needs *cch of at least 4. It copies 4 bytes, including the zero, and sets *cch
  // to 3. When the buffer is too small, *cch is left unchanged.
  if (*cch < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *cch = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                   PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target t;
  if (LONG rc = Resolve(hKey, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = SplitPath(lpSubKey, names)) return rc;
  std::vector<std::string> full = Below(t, names);
  // Run lists are checked before the hive is loaded, so they open even when the hive is missing or
  // damaged.
  if (auto list = autostart::ListOfKey(t.root, full))
    return OpenRunList(t.root, std::move(full), *list, samDesired, phkResult);
  // Nothing exists below a list key.
  if (autostart::BelowList(t.root, full)) return ERROR_FILE_NOT_FOUND;
  hive::Loaded loaded = hive::Load(t.root);
  if (loaded.error) return static_cast<LONG>(loaded.error);
  hive::Key* key = loaded.hive->Find(t.path);
  if (!key) return t.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  std::vector<std::string> path = t.path;
  for (const std::string& name : names) {
    key = key->FindSubKey(name);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // The stored spelling goes into the handle so that later Find calls match the hive.
    path.push_back(key->Name());
  }
  REGSAM granted;
  // The new handle's rights come from the hive file's writability, not from the rights of hKey.
  if (LONG rc = Grant(samDesired, hive::CheckWritable(t.root) == ERROR_SUCCESS, granted)) return rc;
  *phkResult = NewHandle(t.root, std::move(path), granted);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, _SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  Target t;
  if (LONG rc = Resolve(hKey, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = SplitPath(lpSubKey, names)) return rc;
  // Limits are checked before looking, so a valid existing path that is too deep is still refused.
  if (LONG rc = CheckNewKeys(t, names)) return rc;
  std::vector<std::string> full = Below(t, names);
  if (auto list = autostart::ListOfKey(t.root, full)) {
    LONG rc = OpenRunList(t.root, std::move(full), *list, samDesired, phkResult);
    if (rc == ERROR_SUCCESS && lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
    return rc;
  }
  if (autostart::BelowList(t.root, full)) return ERROR_ACCESS_DENIED;  // a list holds no keys

  // An existing key is only opened: no write, no right to create needed.
  hive::Loaded loaded = hive::Load(t.root);
  if (loaded.error) return static_cast<LONG>(loaded.error);
  hive::Key* parent = loaded.hive->Find(t.path);
  if (!parent) return ERROR_KEY_DELETED;
  std::vector<std::string> path = t.path;
  hive::Key* key = parent;
  // Walks down as far as existing keys reach; key is null at the first missing name.
  for (const std::string& name : names) {
    key = key->FindSubKey(name);
    if (!key) break;
    path.push_back(key->Name());
  }
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  if (!key) {
    // Only creation needs the parent handle's KEY_CREATE_SUB_KEY right.
    if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // Rebuilt inside Modify because the hive it is handed may differ from the one just loaded.
    path = t.path;
    LONG rc = static_cast<LONG>(hive::Modify(t.root, [&](hive::Hive& h) -> uint32_t {
      hive::Key* k = h.Find(t.path);
      if (!k) return ERROR_KEY_DELETED;
      for (const std::string& name : names) {
        // The disposition follows the hive Modify sees. If another process created the keys
        // meanwhile, it stays REG_OPENED_EXISTING_KEY.
        if (!k->FindSubKey(name)) disposition = REG_CREATED_NEW_KEY;
        k = &k->AddSubKey(name);
        path.push_back(k->Name());
      }
      return ERROR_SUCCESS;
    }));
    if (rc) return rc;
  }
  REGSAM granted;
  if (LONG rc = Grant(samDesired, hive::CheckWritable(t.root) == ERROR_SUCCESS, granted)) return rc;
  *phkResult = NewHandle(t.root, std::move(path), granted);
  if (lpdwDisposition) *lpdwDisposition = disposition;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  if (!hKey) return ERROR_INVALID_HANDLE;
  // Root handles own no object, so closing one does nothing.
  if (PredefinedRoot(hKey) >= 0) return ERROR_SUCCESS;
  if (hKey->tag != HKEY__::kAlive) return ERROR_INVALID_HANDLE;
  // Cleared before the unique_ptr frees the object, so Resolve rejects the handle's tag from then
  // on.
  hKey->tag = 0;
  std::unique_ptr<HKEY__> owned(hKey);
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY hKey) {
  Target t;
  // Writes are already on disk, so this only checks that the handle resolves.
  return Resolve(hKey, t);
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG rc = Begin(hKey, KEY_QUERY_VALUE, t)) return rc;
  // List entries are always text, so their data is always converted to ANSI.
  if (auto list = RunList(t)) {
    autostart::Entry e;
    if (uint32_t rc = autostart::Find(*list, ValueName(lpValueName), e))
      return static_cast<LONG>(rc);
    if (lpType) *lpType = e.type;
    return CopyData(Utf8ToAnsi(e.data), lpData, lpcbData);
  }
  Opened o;
  if (LONG rc = OpenTarget(t, o)) return rc;
  const hive::Value* v = o.key->FindValue(ValueName(lpValueName));
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = v->type;
  return CopyData(CallerData(*v), lpData, lpcbData);
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData) {
  // A null lpData with cbData 0 stores empty data.
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  const std::string name = ValueName(lpValueName);
  // The name is checked before the handle, so an unstorable name fails even on a bad handle.
  if (!StorableName(name, hive::kMaxValueNameLength)) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG rc = Begin(hKey, KEY_SET_VALUE, t)) return rc;
  // Stored exactly as the caller's bytes, including any terminating zero that cbData counts.
  std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  if (IsStringType(dwType)) data = AnsiToUtf8(data);
  if (auto list = RunList(t)) {
    // An entry holds one command line: text, not numbers or lists.
    if (!autostart::Storable(dwType, data)) return ERROR_INVALID_PARAMETER;
    return static_cast<LONG>(autostart::Set(*list, {name, dwType, std::move(data), {}}));
  }
  return static_cast<LONG>(hive::Modify(t.root, [&](hive::Hive& h) -> uint32_t {
    // The key may have been deleted since the handle was opened.
    hive::Key* k = h.Find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    k->SetValue(name, dwType, std::move(data));
    return ERROR_SUCCESS;
  }));
}

LONG RegSetKeyValueA(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpValueName, DWORD dwType, LPCVOID lpData,
                     DWORD cbData) {
  if (!lpSubKey || !*lpSubKey)
    return RegSetValueExA(hKey, lpValueName, 0, dwType, static_cast<const BYTE*>(lpData), cbData);
  if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
  const std::string name = ValueName(lpValueName);
  if (!StorableName(name, hive::kMaxValueNameLength)) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG rc = Resolve(hKey, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = SplitPath(lpSubKey, names)) return rc;
  if (LONG rc = CheckNewKeys(t, names)) return rc;
  std::string data(static_cast<const char*>(lpData), lpData ? cbData : 0);
  if (IsStringType(dwType)) data = AnsiToUtf8(data);
  const std::vector<std::string> full = Below(t, names);
  if (auto list = autostart::ListOfKey(t.root, full)) {
    if (!autostart::Storable(dwType, data)) return ERROR_INVALID_PARAMETER;
    return static_cast<LONG>(autostart::Set(*list, {name, dwType, std::move(data), {}}));
  }
  if (autostart::BelowList(t.root, full)) return ERROR_ACCESS_DENIED;  // a list holds no keys
  // Keys and value in one replacement of the file: both or neither.
  return static_cast<LONG>(hive::Modify(t.root, [&](hive::Hive& h) -> uint32_t {
    hive::Key* k = h.Find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    for (const std::string& key_name : names) {
      hive::Key* sub = k->FindSubKey(key_name);
      // The handle's rights are consulted only where a key must be created, and that key must be a
      // missing one.
      if (!sub && !(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      k = sub ? sub : &k->AddSubKey(key_name);
    }
    k->SetValue(name, dwType, std::move(data));
    return ERROR_SUCCESS;
  }));
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  Target t;
  if (LONG rc = Begin(hKey, KEY_SET_VALUE, t)) return rc;
  const std::string name = ValueName(lpValueName);
  if (auto list = RunList(t)) return static_cast<LONG>(autostart::Remove(*list, name));
  // Look before locking: deleting what is not there must not need write access.
  Opened o;
  if (LONG rc = OpenTarget(t, o)) return rc;
  if (!o.key->FindValue(name)) return ERROR_FILE_NOT_FOUND;
  return static_cast<LONG>(hive::Modify(t.root, [&](hive::Hive& h) -> uint32_t {
    hive::Key* k = h.Find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    // The value may have vanished between the look and the lock.
    return k->RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }));
}

namespace {

// Deletes the key at path (its last name below the rest); whole says whether a key
// with sub-keys goes too.
LONG DeleteKey(HKEY hKey, LPCSTR lpSubKey, bool whole) {
  Target t;
  if (LONG rc = Resolve(hKey, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = SplitPath(lpSubKey, names)) return rc;
  std::vector<std::string> path = Below(t, names);
  // A list stays; deleting its key takes away its values.
  if (auto list = autostart::ListOfKey(t.root, path)) {
    // RegDeleteKeyA on the list's own handle is refused, while RegDeleteTreeA, or a path naming
    // the list, empties it.
    if (!whole && names.empty()) return ERROR_ACCESS_DENIED;
    return static_cast<LONG>(autostart::Clear(*list));
  }
  if (autostart::BelowList(t.root, path)) return ERROR_FILE_NOT_FOUND;
  Opened o;
  if (LONG rc = OpenTarget(t, o)) return rc;
  // Looked up before locking, so deleting a key that is not there needs no writable file.
  if (!o.loaded.hive->Find(path)) return ERROR_FILE_NOT_FOUND;
  return static_cast<LONG>(hive::Modify(t.root, [&](hive::Hive& h) -> uint32_t {
    hive::Key* k = h.Find(path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    // An empty names list means the handle's own key, and an empty path means a root. Neither is
    // unlinked from a parent.
    if (path.empty() || names.empty()) {
      // The handle's own key: a tree delete empties it; a root cannot go.
      if (!whole) return ERROR_ACCESS_DENIED;
      k->Clear();
      return ERROR_SUCCESS;
    }
    // RegDeleteKeyA refuses a key that still has sub-keys.
    if (!whole && !k->SubKeys().empty()) return ERROR_ACCESS_DENIED;
    std::vector<std::string> parent_path(path.begin(), path.end() - 1);
    // The parent exists because its child was just found in this same hive.
    return h.Find(parent_path)->RemoveSubKey(path.back()) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  }));
}

}  // namespace

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKey(hKey, lpSubKey, false);
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return DeleteKey(hKey, lpSubKey, true);
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  Target t;
  if (LONG rc = Begin(hKey, KEY_ENUMERATE_SUB_KEYS, t)) return rc;
  // A Run list holds no sub-keys.
  if (RunList(t)) return ERROR_NO_MORE_ITEMS;
  Opened o;
  if (LONG rc = OpenTarget(t, o)) return rc;
  if (dwIndex >= o.key->SubKeys().size()) return ERROR_NO_MORE_ITEMS;
  if (LONG rc = CopyName(o.key->SubKeys()[dwIndex]->Name(), lpName, lpcchName)) return rc;
  // The class is always empty. It is written only when a buffer with room for the zero is given.
  if (lpClass && lpcchClass && *lpcchClass > 0) {
    lpClass[0] = '\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG rc = Begin(hKey, KEY_QUERY_VALUE, t)) return rc;
  // The list is read afresh each call, so indexes refer to its state at that call.
  if (auto list = RunList(t)) {
    std::vector<autostart::Entry> entries;
    if (uint32_t rc = autostart::Values(*list, entries)) return static_cast<LONG>(rc);
    if (dwIndex >= entries.size()) return ERROR_NO_MORE_ITEMS;
    const autostart::Entry& e = entries[dwIndex];
    if (LONG rc = CopyName(e.name, lpValueName, lpcchValueName)) return rc;
    if (lpType) *lpType = e.type;
    return CopyData(Utf8ToAnsi(e.data), lpData, lpcbData);
  }
  Opened o;
  if (LONG rc = OpenTarget(t, o)) return rc;
  if (dwIndex >= o.key->Values().size()) return ERROR_NO_MORE_ITEMS;
  // The index follows the order of Values(), which is the order the values were made.
  const hive::Value& v = o.key->Values()[dwIndex];
  if (LONG rc = CopyName(v.name, lpValueName, lpcchValueName)) return rc;
  if (lpType) *lpType = v.type;
  return CopyData(CallerData(v), lpData, lpcbData);
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                      LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                      LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                      LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  Target t;
  if (LONG rc = Begin(hKey, KEY_QUERY_VALUE, t)) return rc;
  DWORD sub_keys = 0, values = 0, max_key = 0, max_name = 0, max_data = 0;
  // Sizes are measured after conversion, in the ANSI bytes a caller will receive.
  auto count_value = [&](const std::string& name, const std::string& caller_data) {
    ++values;
    max_name = std::max<DWORD>(max_name, static_cast<DWORD>(Utf8ToAnsi(name).size()));
    max_data = std::max<DWORD>(max_data, static_cast<DWORD>(caller_data.size()));
  };
  if (auto list = RunList(t)) {
    std::vector<autostart::Entry> entries;
    if (uint32_t rc = autostart::Values(*list, entries)) return static_cast<LONG>(rc);
    // For a list, sub_keys and max_key stay 0.
    for (const autostart::Entry& e : entries) count_value(e.name, Utf8ToAnsi(e.data));
  } else {
    Opened o;
    if (LONG rc = OpenTarget(t, o)) return rc;
    sub_keys = static_cast<DWORD>(o.key->SubKeys().size());
    for (const auto& k : o.key->SubKeys())
      max_key = std::max<DWORD>(max_key, static_cast<DWORD>(Utf8ToAnsi(k->Name()).size()));
    for (const hive::Value& v : o.key->Values()) count_value(v.name, CallerData(v));
  }
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = sub_keys;
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = max_key;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = values;
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = max_name;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = max_data;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

std::string RegHiveFileA(HKEY hKey) {
  Target t;
  if (Resolve(hKey, t)) return std::string();
  // For a Run list, this is its autostart folder rather than a hive file.
  if (auto list = RunList(t)) return Utf8ToAnsi(autostart::Directory(*list));
  return Utf8ToAnsi(hive::HiveFile(t.root));
}

std::string RegHiveDiagnosticA(HKEY hKey) {
  Target t;
  // Lists and invalid handles have no hive to diagnose, so they give an empty text.
  if (Resolve(hKey, t) || RunList(t)) return std::string();
  hive::Loaded loaded = hive::Load(t.root);
  // A hive that loads also gives an empty text.
  return loaded.error ? Utf8ToAnsi(loaded.diagnostic) : std::string();
}
