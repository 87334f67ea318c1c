/*
 * Tests the text helpers: Format with printf-style directives, widths and flags, raising
 * EConvertError for a missing or mismatched argument; conversion between Windows-1251 and UTF-8;
 * and StrToInt.
 */
#include <gtest/gtest.h>

#include "framework/SysUtils.h"
#include "platform/CodePage.h"

namespace {

TEST(Format, FillsDirectivesInOrder) {
  EXPECT_EQ(Format("Invalid Port Range (%d - %d)", 6000, 5000), "Invalid Port Range (6000 - 5000)");
  EXPECT_EQ(Format("%s: %u%%", std::string("load"), 42u), "load: 42%");
  // "ab" padded to 5 on the left, 7 left-aligned in 4, and 255 as four hex digits: 00ff.
  EXPECT_EQ(Format("[%5s|%-4d|%04x]", "ab", 7, 255), "[   ab|7   |00ff]");
  // Embedded nul bytes pass through whole.
  EXPECT_EQ(Format("%s", std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("%d", "text"), EConvertError);
}

TEST(CodePage, ConvertsWindows1251AtTheEdges) {
  const std::string ansi = "(Unknown/\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xEE)";
  EXPECT_EQ(AnsiToUtf8(ansi), "(Unknown/Неизвестно)");
  EXPECT_EQ(Utf8ToAnsi("(Unknown/Неизвестно)"), ansi);
  // What the code page cannot hold becomes "?"; so does broken UTF-8.
  EXPECT_EQ(Utf8ToAnsi("a€b✓c"),
            "a\x88"
            "b?c");
  EXPECT_EQ(Utf8ToAnsi("x\xC3(y"), "x?(y");
  EXPECT_EQ(AnsiToUtf8("plain"), "plain");
}

TEST(StrToInt, AcceptsDecimalAndHexAndReportsTheText) {
  // Surrounding spaces are allowed; a leading $ means hexadecimal, so $FF is 255.
  EXPECT_EQ(StrToInt(" 17007 "), 17007);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("$FF"), 255);
  try {
    StrToInt("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
  }
}

}  // namespace
