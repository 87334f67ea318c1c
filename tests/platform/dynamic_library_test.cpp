// Loading libraries by their Windows names: the file a name stands for, the handle, the
// lookup of functions and the errors of each.
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class DynamicLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("korvantis-dl-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("KORVANTIS_LIBRARY_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KORVANTIS_LIBRARY_DIR");
    fs::remove_all(dir_);
  }
  // Puts a real shared object (the maths library) in the folder under the name given.
  void PlaceLibrary(const std::string& file) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &info),
              0);
    fs::copy_file(info.dli_fname, dir_ / file);
  }
  fs::path dir_;
};

TEST_F(DynamicLibraryTest, AWindowsNameStandsForTheProjectsSharedObject) {
  EXPECT_EQ(LibraryFileName("WS2_32.DLL"), dir_.string() + "/libkorvantis_ws2_32.so");
  EXPECT_EQ(LibraryFileName("uxtheme.dll"), dir_.string() + "/libkorvantis_uxtheme.so");
  EXPECT_EQ(LibraryFileName("Shell32"), dir_.string() + "/libkorvantis_shell32.so");
  EXPECT_EQ(LibraryFileName("/opt/x/libfoo.so"), "/opt/x/libfoo.so");
  unsetenv("KORVANTIS_LIBRARY_DIR");
  // Without the override: beside the executable.
  EXPECT_EQ(LibraryFileName("WS2_32.DLL"),
            fs::read_symlink("/proc/self/exe").parent_path().string() + "/libkorvantis_ws2_32.so");
}

TEST_F(DynamicLibraryTest, LoadsLooksUpAndFrees) {
  PlaceLibrary("libkorvantis_uxtheme.so");
  HMODULE lib = LoadLibraryA("UXTHEME.DLL");
  ASSERT_NE(lib, nullptr) << LoaderErrorText();
  auto cosine = reinterpret_cast<double (*)(double)>(
      reinterpret_cast<void (*)()>(GetProcAddress(lib, "cos")));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);

  SetLastError(0);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_NE(LoaderErrorText().find("undefined symbol: NoSuchFunction"), std::string::npos)
      << LoaderErrorText();
  // Only the library's own exports count, not those of the libraries it depends on.
  EXPECT_EQ(GetProcAddress(lib, "malloc"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(LoaderErrorText(),
            dir_.string() + "/libkorvantis_uxtheme.so: undefined symbol: malloc");
  EXPECT_EQ(FreeLibrary(lib), TRUE);
}

TEST_F(DynamicLibraryTest, AMissingLibraryFailsWithTheLoadersMessage) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("WS2_32.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoaderErrorText(), dir_.string() +
                                   "/libkorvantis_ws2_32.so: cannot open shared object file: "
                                   "No such file or directory");
}

}  // namespace
