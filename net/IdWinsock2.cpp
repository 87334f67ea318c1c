#include "net/IdWinsock2.h"

#include "framework/SysUtils.h"
#include "net/IdResourceStrings.h"
#include "platform/DynamicLibrary.h"

EIdWS2StubError::EIdWS2StubError(std::string ATitle, int APlatformError,
                                 std::string APlatformErrorText)
    : EIdException(APlatformError == 0 ? ATitle : ATitle + ": " + APlatformErrorText),
      title_(std::move(ATitle)),
      platform_error_(APlatformError),
      platform_error_text_(APlatformError == 0 ? std::string() : std::move(APlatformErrorText)) {}

namespace IdWinsock2 {
namespace {

struct TWinsockEntry {
  const char* name;
  void (*store)(FARPROC address);  // null: back to the stub
};

template <auto& Variable>
void StoreEntry(FARPROC address) {
  Variable.Store(address);
}

constexpr TWinsockEntry kEntries[EntryCount] = {
#define ID_WINSOCK2_ENTRY(name, proc) {#name, &StoreEntry<name>},
    ID_WINSOCK2_ENTRIES(ID_WINSOCK2_ENTRY)
#undef ID_WINSOCK2_ENTRY
};

// The loaded library; null while none is loaded.
std::atomic<HMODULE> g_library{nullptr};

}  // namespace

const char* EntryName(int Index) {
  return kEntries[Index].name;
}

FARPROC ResolveEntry(int Index) {
  const TWinsockEntry& entry = kEntries[Index];
  HMODULE library = g_library.load();
  if (!library)
    throw EIdWS2StubError(Format(RSWS2CallError, entry.name), WSANOTINITIALISED,
                          kWSANotInitialisedText);
  FARPROC address = GetProcAddress(library, entry.name);
  // A function the library lacks is never jumped to.
  if (!address)
    throw EIdWS2StubError(Format(RSWS2CallError, entry.name), static_cast<int>(GetLastError()),
                          LoaderErrorText());
  entry.store(address);
  return address;
}

void ResetEntries() {
  g_library.store(nullptr);
  for (const TWinsockEntry& entry : kEntries) entry.store(nullptr);
}

int LoadSocketLibrary(uint16_t Version, TWSAData* Data) {
  if (g_library.load()) return 0;
  HMODULE library = LoadLibraryA(WINSOCK2_DLL);
  if (!library)
    throw EIdWS2StubError(Format(RSWS2LoadError, WINSOCK2_DLL), static_cast<int>(GetLastError()),
                          LoaderErrorText());
  HMODULE none = nullptr;
  if (!g_library.compare_exchange_strong(none, library)) {
    FreeLibrary(library);  // another thread was quicker and starts it
    return 0;
  }
  return WSAStartup(Version, Data);
}

void UnloadSocketLibrary() {
  HMODULE library = g_library.exchange(nullptr);
  if (!library) return;
  // Back to the stubs before the code goes away, so no variable points into it.
  ResetEntries();
  FreeLibrary(library);
}

bool SocketLibraryLoaded() {
  return g_library.load() != nullptr;
}

}  // namespace IdWinsock2
