// Reading INI files the way the profile call does.
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() {
    char pattern[] = "/tmp/korvantis-ini-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~ProfileTest() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The call's result and the buffer's text.
  static std::pair<DWORD, std::string> Read(const char* section, const char* key, const char* def,
                                            const std::string& file, DWORD size = 2048) {
    // The buffer is four bytes longer than the size given to the call and filled with '#', so a
    // write past the size limit or a missing terminator would show up as extra characters in the
    // returned text.
    std::string buffer(size + 4, '#');
    // The call's result is compared with the length of the text it left in the buffer.
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, file.c_str());
    // Text is taken only up to the first zero byte, so a list of names would lose everything after
    // its first name; the list test reads its buffer directly for that reason.
    return {n, std::string(buffer.data(), std::strlen(buffer.data()))};
  }

  std::string dir_;
};

TEST_F(ProfileTest, FindsEntriesTheWayWindowsDoes) {
  const std::string file = Write("Shop.INI",
                                 "; settings\r\n"
                                 "top=outside any section\r\n"
                                 "[Application]\r\n"
                                 "  Data Path =  C:\\Data\\Shop  \r\n"
                                 "Quoted=\"  kept blanks  \"\r\n"
                                 "Single='x'\r\n"
                                 "Unbalanced=\"x\r\n"
                                 "Empty=\r\n"
                                 "no equals sign\r\n"
                                 "[ Other ]\r\n"
                                 "Data Path=other\r\n"
                                 "[#ROOT]\r\n"
                                 "k=root section\r\n");
  // One row per lookup: section, key, default (nullptr allowed) and the text the call must leave
  // in the buffer.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"Application", "Data Path", "def", "C:\\Data\\Shop"},
      {"APPLICATION", "data path", "def", "C:\\Data\\Shop"},
      {"Application", "Quoted", "def", "  kept blanks  "},
      {"Application", "Single", "def", "x"},
      {"Application", "Unbalanced", "def", "\"x"},
      {"Application", "Empty", "def", ""},
      {"Application", "no equals sign", "def", "def"},
      {"Application", "Missing", "def  ", "def"},
      {"Application", "Missing", nullptr, ""},
      {"Other", "Data Path", "def", "other"},
      {"#ROOT", "k", "def", "root section"},
      {"", "top", "def", "def"},
      {"Missing", "Data Path", "def", "def"},
  };
  // The rows show that blanks around keys and values are trimmed and that names match in any
  // letter case. One pair of matching quotes, double or single, is stripped. Lines before the
  // first section, and lines without '=', are never found. Trailing blanks of the default are
  // dropped, so "def  " gives "def".
  for (const Case& c : cases) {
    auto [n, text] = Read(c.section, c.key, c.def, file);
    EXPECT_EQ(text, c.expected) << c.section << "/" << c.key;
    // Every lookup returns the length of the text it copied, terminator not counted, whether that
    // text came from the file or from the default.
    EXPECT_EQ(n, text.size());
  }
}

TEST_F(ProfileTest, CutsToTheBuffer) {
  // A value of 3000 characters is longer than the 2048-byte buffer the helper passes by default.
  const std::string file = Write("a.ini", "[s]\nk=" + std::string(3000, 'v') + "\n");
  auto [n, text] = Read("s", "k", "", file);
  // The text is cut to size minus one, 2047 here, so that the terminator still fits; the result
  // counts only the characters kept.
  EXPECT_EQ(n, 2047u);
  EXPECT_EQ(text, std::string(2047, 'v'));
  std::tie(n, text) = Read("s", "k", "", file, 5);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(text, "vvvv");
  // The default is cut the same way: "default" into 4 bytes gives "def" and a result of 3.
  std::tie(n, text) = Read("s", "missing", "default", file, 4);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(text, "def");
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  // A file that does not exist is no error: the default comes back with its length, 8 for
  // "fallback".
  auto [n, text] = Read("s", "k", "fallback", dir_ + "/none.ini");
  EXPECT_EQ(text, "fallback");
  EXPECT_EQ(n, 8u);
}

TEST_F(ProfileTest, Utf8AndAnsiFilesBothReadInTheAnsiCodePage) {
  // "Склад" in UTF-8 (with and without BOM) and in Windows-1251.
  const std::string ansi = "\xD1\xEA\xEB\xE0\xE4";
  const std::string utf8 = "\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4";
  // All three bodies must give the same code-page bytes: UTF-8 text is converted whether or not it
  // starts with a byte order mark, and the code-page body comes back unchanged.
  for (const std::string& body :
       {"[s]\nk=" + utf8 + "\n", "\xEF\xBB\xBF[s]\nk=" + utf8 + "\n", "[s]\nk=" + ansi + "\n"}) {
    const std::string file = Write("c.ini", body);
    EXPECT_EQ(Read("s", "k", "", file).second, ansi);
  }
  // Section names in Cyrillic match in any letter case ("СКЛАД").
  const std::string file = Write("d.ini", "[" + utf8 + "]\nk=v\n");
  EXPECT_EQ(Read("\xD1\xCA\xCB\xC0\xC4", "k", "", file).second, "v");
}

TEST_F(ProfileTest, FileNameMatchesInAnyLetterCase) {
  Write("korvantis.ini", "[s]\nk=lower\n");
  // Only the lower-case file exists at this point, yet the upper-case path finds it.
  EXPECT_EQ(Read("s", "k", "", dir_ + "/KORVANTIS.INI").second, "lower");
  // The exact name wins when both exist.
  Write("KORVANTIS.INI", "[s]\nk=upper\n");
  EXPECT_EQ(Read("s", "k", "", dir_ + "/KORVANTIS.INI").second, "upper");
}

TEST_F(ProfileTest, ListsSectionsAndKeys) {
  const std::string file = Write("e.ini", "[one]\na=1\nb=2\n[two]\n");
  char buffer[64];
  // With a null section the call lists the section names, each ended by a zero byte, with one more
  // zero ending the list. n counts everything but that final zero: "one\0two\0" is 8 bytes, and n
  // + 1 gives 9.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, n + 1), std::string("one\0two\0\0", 9));
  // With a section but a null key the call lists that section's keys; "ONE" finds the section
  // "one".
  n = GetPrivateProfileStringA("ONE", nullptr, "", buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, n + 1), std::string("a\0b\0\0", 5));
  // When the list does not fit in 6 bytes, only the whole names that fit are kept, here "one", the
  // bytes after it are zero, and the call returns the size minus 2, which is 4.
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 6, file.c_str());
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buffer, 6), std::string("one\0\0\0", 6));
}

}  // namespace
