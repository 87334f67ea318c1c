#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>

#include "platform/CodePage.h"

namespace {

// The loader's message goes with the thread's last error.
thread_local std::string t_error_text;

void Fail(DWORD code, const char* text) {
  SetLastError(code);
  t_error_text = Utf8ToAnsi(text ? text : "");
}

std::string ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
  if (name.find('/') != std::string::npos) return AnsiToUtf8(name);
  std::string stem;
  for (char c : name) stem += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".dll") == 0)
    stem.resize(stem.size() - 4);
  const char* dir = std::getenv("KORVANTIS_LIBRARY_DIR");
  std::string folder = dir && *dir ? std::string(dir) : ExecutableDir();
  return folder + "/libkorvantis_" + AnsiToUtf8(stem) + ".so";
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    Fail(ERROR_MOD_NOT_FOUND, "no library name");
    return nullptr;
  }
  // Local binding: the library's exports never stand in for anyone else's symbols.
  void* handle = dlopen(LibraryFileName(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) Fail(ERROR_MOD_NOT_FOUND, dlerror());
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (!hModule || !lpProcName) {
    Fail(ERROR_PROC_NOT_FOUND, "no library or no function name");
    return nullptr;
  }
  dlerror();
  void* address = dlsym(hModule, lpProcName);
  if (!address) {
    Fail(ERROR_PROC_NOT_FOUND, dlerror());
    return nullptr;
  }
  // dlsym also searches the libraries this one depends on; the platform's lookup only
  // finds what the library itself exports. A socket library lacking "socket" must not
  // hand out the C library's function of that name.
  link_map* library = nullptr;
  link_map* owner = nullptr;
  Dl_info info{};
  if (dlinfo(hModule, RTLD_DI_LINKMAP, &library) != 0 ||
      dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
      owner != library) {
    const std::string path = library && library->l_name ? library->l_name : "";
    Fail(ERROR_PROC_NOT_FOUND, (path + ": undefined symbol: " + lpProcName).c_str());
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (!hLibModule || dlclose(hLibModule) != 0) {
    Fail(ERROR_INVALID_HANDLE, dlerror());
    return FALSE;
  }
  return TRUE;
}

std::string LoaderErrorText() {
  return t_error_text;
}
