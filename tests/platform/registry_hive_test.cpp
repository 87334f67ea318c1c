// The REGEDIT4 text form of a hive: what an administrator may write, and what the
// store writes back.
#include <gtest/gtest.h>

#include "platform/Hive.h"
#include "tests/platform/registry_test_dir.h"

namespace {

// Builds a byte string from integer values so that tests can write binary data, zero bytes
// included, without escape sequences.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

TEST(HiveParse, ReadsEveryKindOfLineAnAdministratorWrites) {
  // The text has a byte order mark before the header, CR LF line ends, a blank line and a comment
  // line, and the default value "@". It also has blanks around a name and its "=", a hex line
  // continued with a trailing backslash, and hex data with no bytes.
  const std::string text =
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "\r\n"
      "; the program's settings\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application]\r\n"
      "\"Data Path\"=\"C:\\\\Data\\\\\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBF\xD0\xB0\xD0\xBD\xD0\xB8\xD1"
      "\x8F \\\"1\\\"\"\r\n"
      "@=\"default\"\r\n"
      "  \"Count\" = dword:0000001F\r\n"
      "\"Path\"=hex(2):25,54,45,4d,50,25,\\\r\n"
      "  00\r\n"
      "\"Blob\"=hex:\r\n"
      "\"Empty\"=hex(1):\r\n";
  // Parse takes the text, the root the file must belong to and a file name used only in error
  // messages.
  hive::Hive h = hive::Hive::Parse(text, "HKEY_LOCAL_MACHINE", "test.reg");
  // Path parts are given without the root, and each part matches in any letter case.
  const hive::Key* key = h.Find({"software", "ORLANVEY", "Korvantis", "application"});
  ASSERT_NE(key, nullptr);
  // Six values: the comment, blank and header lines add none.
  ASSERT_EQ(key->Values().size(), 6u);

  const hive::Value* v = key->FindValue("DATA PATH");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->name, "Data Path");
  EXPECT_EQ(v->type, hive::kSz);
  // A quoted string is stored with its doubled backslashes and escaped quotes undone, and with a
  // zero byte appended as the REG_SZ terminator; UTF-8 bytes pass through unchanged.
  EXPECT_EQ(
      v->data,
      std::string("C:\\Data\\\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBF\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x8F "
                  "\"1\"") +
          '\0');
  // The name "@" in the file becomes the empty value name.
  EXPECT_EQ(key->FindValue("")->data, std::string("default") + '\0');
  EXPECT_EQ(key->FindValue("Count")->type, hive::kDword);
  // dword data is stored as four little-endian bytes, so 0000001F becomes 1F 00 00 00.
  EXPECT_EQ(key->FindValue("Count")->data, Bytes({0x1F, 0, 0, 0}));
  EXPECT_EQ(key->FindValue("Path")->type, hive::kExpandSz);
  // hex(2) gives REG_EXPAND_SZ; its bytes are joined across the continuation line and kept as
  // written, terminator included.
  EXPECT_EQ(key->FindValue("Path")->data, std::string("%TEMP%") + '\0');
  EXPECT_EQ(key->FindValue("Blob")->type, hive::kBinary);
  // A hex value with no bytes is empty binary data.
  EXPECT_EQ(key->FindValue("Blob")->data, "");
  EXPECT_EQ(key->FindValue("Empty")->type, hive::kSz);
  // hex(1) gives type kSz, and no terminator is added to hex data.
  EXPECT_EQ(key->FindValue("Empty")->data, "");
}

TEST(HiveParse, NamesMatchInAnyLetterCaseIncludingCyrillic) {
  hive::Hive h = hive::Hive::Parse(
      "REGEDIT4\n[HKEY_CURRENT_USER\\\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0"
      "\xBA\xD0\xB8]\n",
      "HKEY_CURRENT_USER", "u.reg");
  // "НАСТРОЙКИ" finds "Настройки".
  EXPECT_NE(h.Find({"\xD0\x9D\xD0\x90\xD0\xA1\xD0\xA2\xD0\xA0\xD0\x9E\xD0\x99\xD0\x9A\xD0\x98"}),
            nullptr);
  // A different name is not found, so the lookup is not merely returning any key below the root.
  EXPECT_EQ(h.Find({"Settings"}), nullptr);
}

TEST(HiveParse, AKeyWithManyValuesIsReadWithoutHangingAndKeepsItsValuesInOrder) {
  // 100,000 values: a search through all values per value read took minutes here.
  std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\k]\n";
  // The last line repeats a name already used, in another letter case; it must replace that value
  // in place rather than add a new one.
  for (int i = 0; i < 100000; ++i) text += "\"v" + std::to_string(i) + "\"=\"x\"\n";
  text += "\"V5\"=\"replaced\"\n";
  // The lambda's result says which check failed: 1 the key or the count is wrong, 2 the replaced
  // value moved or kept its old data, 3 the last value is not found.
  const int status = RunWithin(20, [&] {
    hive::Hive h = hive::Hive::Parse(text, "HKEY_LOCAL_MACHINE", "m.reg");
    const hive::Key* k = h.Find({"k"});
    if (!k || k->Values().size() != 100000) return 1;
    // The replaced value keeps its first name "v5" and its position 5, and only its data changes;
    // starts_with is used because stored text carries a terminator.
    if (k->Values()[5].name != "v5" || !k->Values()[5].data.starts_with("replaced")) return 2;
    return k->FindValue("V99999") ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "-1: the read did not end within 20 s";
}

TEST(HiveValues, RemovingAValueKeepsTheOthersFoundInAnyCase) {
  hive::Key k("k");
  for (const char* name : {"A", "B", "C"}) k.SetValue(name, hive::kSz, name);
  // RemoveValue matches in any letter case and returns false when nothing matched, so a second
  // removal of the same name fails.
  EXPECT_TRUE(k.RemoveValue("a"));
  EXPECT_FALSE(k.RemoveValue("A"));
  // Setting "c" replaces "C" rather than adding a value, so the order stays B, then C.
  k.SetValue("c", hive::kSz, "c2");
  ASSERT_EQ(k.Values().size(), 2u);
  EXPECT_EQ(k.Values()[0].name, "B");
  EXPECT_EQ(k.Values()[1].data, "c2");
  EXPECT_EQ(k.FindValue("b")->data, "B");
}

// One bad input: the text, the line the error must name and a part its reason must contain.
struct BadHive {
  const char* text;
  int line;
  const char* reason_part;
};

class HiveParseErrors : public ::testing::TestWithParam<BadHive> {};

TEST_P(HiveParseErrors, NameTheFileAndLine) {
  const BadHive& c = GetParam();
  try {
    hive::Hive::Parse(c.text, "HKEY_LOCAL_MACHINE", "/etc/korvantis/registry/HKLM.reg");
    // Reaching this line means the text was accepted, which fails the case.
    FAIL() << "parsed: " << c.text;
  } catch (const hive::ParseError& e) {
    EXPECT_EQ(e.Line(), c.line) << c.text;
    EXPECT_NE(e.Reason().find(c.reason_part), std::string::npos) << e.what();
    // rfind from position 0 checks only for a prefix: what() must begin with "file:line: ".
    EXPECT_EQ(std::string(e.what()).rfind(
                  "/etc/korvantis/registry/HKLM.reg:" + std::to_string(c.line) + ": ", 0),
              0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiveParseErrors,
    ::testing::Values(
        BadHive{"", 1, "REGEDIT4"}, BadHive{"\n\n", 2, "REGEDIT4"},
        BadHive{"[HKEY_LOCAL_MACHINE\\a]\n", 1, "REGEDIT4"},
        BadHive{"REGEDIT4\n\n\"a\"=\"b\"\n", 3, "before the first key"},
        BadHive{"REGEDIT4\n[HKEY_CURRENT_USER\\x]\n", 2, "does not belong"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x\n", 2, "]"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\\\\b]\n", 2, "empty key name"},
        BadHive{"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\x]\n", 2, "cannot delete keys"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"b\n", 3, "unterminated"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"b\\q\"\n", 3, "backslash"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"b\" junk\n", 3, "after the quoted"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=dword:1234567890\n", 3, "dword"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex:01,zz\n", 3, "hex data"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex:01,\\\n", 3, "end of the file"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=hex(2x):00\n", 3, "hex(type)"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=-\n", 3, "cannot delete values"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\" \"b\"\n", 3, "\"=\" expected"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=text\n", 3, "unknown kind"},
        BadHive{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\nDataPath=x\n", 3, "unexpected text"}));

// "[HKEY_LOCAL_MACHINE\name\name...]" with depth names below the root.
std::string KeyLine(size_t depth, const std::string& name = "k") {
  std::string line = "[HKEY_LOCAL_MACHINE";
  // KeyLine(2) gives "[HKEY_LOCAL_MACHINE\k\k]\n".
  for (size_t i = 0; i < depth; ++i) line.append("\\").append(name);
  return line + "]\n";
}

std::string Cyrillic(size_t characters) {
  std::string s;
  // Each character is two bytes of UTF-8, so 255 characters are 510 bytes, and the name is still
  // accepted: the limit counts characters, not bytes.
  for (size_t i = 0; i < characters; ++i) s += "\xD0\x96";  // "Ж"
  return s;
}

struct LimitCase {
  const char* what;
  std::string text;
  std::string refusal;  // empty: the file is read
};

TEST(HiveParse, KeepsTheRegistrysLimitsOnDepthAndNames) {
  const std::string head = "REGEDIT4\n";
  const LimitCase cases[] = {
      {"512 levels", head + KeyLine(512), ""},
      {"513 levels", head + KeyLine(513), "key deeper than 512 levels"},
      {"300,000 levels", head + KeyLine(300000), "key deeper than 512 levels"},
      {"key name of 255 characters", head + KeyLine(1, std::string(255, 'n')), ""},
      {"key name of 255 two-byte characters", head + KeyLine(1, Cyrillic(255)), ""},
      {"key name of 256 characters", head + KeyLine(1, std::string(256, 'n')),
       "key name longer than 255 characters"},
      {"key name of 256 two-byte characters", head + KeyLine(1, Cyrillic(256)),
       "key name longer than 255 characters"},
      {"value name of 16,383 characters",
       head + KeyLine(1) + "\"" + std::string(16383, 'v') + "\"=\"x\"\n", ""},
      {"value name of 16,384 characters",
       head + KeyLine(1) + "\"" + std::string(16384, 'v') + "\"=\"x\"\n",
       "value name longer than 16383 characters"},
      // 131 KB of file that would be written as some 33 MB of key lines.
      {"deep keys of long names", head + KeyLine(512, std::string(255, 'n')),
       "the keys, written out with their full paths, would exceed 8 MiB"},
  };
  // Each accepted text is written out, read back and written again; the two written texts must be
  // the same.
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const hive::Hive h = hive::Hive::Parse(c.text, "HKEY_LOCAL_MACHINE", "m.reg");
      EXPECT_EQ(c.refusal, "") << "read";
      const std::string written = h.Serialize();
      EXPECT_EQ(hive::Hive::Parse(written, "HKEY_LOCAL_MACHINE", "m.reg").Serialize(), written);
    } catch (const hive::ParseError& e) {
      EXPECT_EQ(e.Reason(), c.refusal);
      EXPECT_EQ(e.Line(), c.refusal.rfind("value", 0) == 0 ? 3 : 2);
    }
  }
}

TEST(HiveSerialize, TreesDeeperThanAnyFileAreWrittenWithinBoundsAndFreed) {
  hive::Hive h("HKEY_LOCAL_MACHINE");
  hive::Key* key = &h.Root();
  // AddSubKey returns the new key, so each turn of the loop goes one level deeper, to far more
  // levels than Parse accepts.
  for (int i = 0; i < 300000; ++i) key = &key->AddSubKey("k");
  // Its text would run to tens of gigabytes: given up at the bound, not built.
  EXPECT_FALSE(h.Serialize(hive::kMaxHiveBytes).has_value());
  // Removing, clearing and freeing such a tree takes no stack.
  EXPECT_TRUE(h.Root().SubKeys()[0]->RemoveSubKey("k"));
  // SubKeys() holds owning pointers; get() gives the first key, from which a second chain is
  // built.
  key = h.Root().SubKeys()[0].get();
  for (int i = 0; i < 300000; ++i) key = &key->AddSubKey("k");
  // Clearing the root leaves nothing to write but the header and its blank line.
  h.Root().Clear();
  EXPECT_EQ(h.Serialize(), "REGEDIT4\n\n");
  key = &h.Root();
  // This third chain is left for the Hive's destructor to free.
  for (int i = 0; i < 300000; ++i) key = &key->AddSubKey("k");
}

TEST(HiveSerialize, StopsAtTheBoundItIsGiven) {
  hive::Hive h("HKEY_LOCAL_MACHINE");
  h.Root().AddSubKey("a").AddSubKey("b").SetValue("v", hive::kSz, std::string("x") + '\0');
  h.Root().AddSubKey("c");
  const std::string text = h.Serialize();
  // Each key gets a bracketed line with its full path, then its values, then a blank line; a
  // parent key without values still gets its own line.
  EXPECT_EQ(text,
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\a]\n\n[HKEY_LOCAL_MACHINE\\a\\b]\n\"v\"=\"x\"\n\n"
            "[HKEY_LOCAL_MACHINE\\c]\n\n");
  EXPECT_EQ(h.Serialize(text.size()), text);
  // The bound is inclusive: the exact length succeeds, and one byte less gives an empty optional.
  EXPECT_FALSE(h.Serialize(text.size() - 1).has_value());
}

TEST(HiveSerialize, WritesTheFormAdministratorsKnow) {
  hive::Hive h("HKEY_LOCAL_MACHINE");
  hive::Key& app = h.Root().AddSubKey("Software").AddSubKey("Orlanvey").AddSubKey("Application");
  app.SetValue("Data Path", hive::kSz, std::string("C:\\Data \"x\"") + '\0');
  app.SetValue("Count", hive::kDword, Bytes({0x0A, 0, 0, 0}));
  app.SetValue("Path", hive::kExpandSz, std::string("%A%") + '\0');
  app.SetValue("", hive::kSz, std::string("d") + '\0');
  // Backslashes and quotes in strings are escaped, dword is written as eight lower-case hex
  // digits, REG_EXPAND_SZ is written as hex(2) bytes, and the empty name is written as "@". Values
  // keep the order in which they were set.
  EXPECT_EQ(h.Serialize(),
            "REGEDIT4\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Application]\n"
            "\"Data Path\"=\"C:\\\\Data \\\"x\\\"\"\n"
            "\"Count\"=dword:0000000a\n"
            "\"Path\"=hex(2):25,41,25,00\n"
            "@=\"d\"\n"
            "\n");
}

TEST(HiveSerialize, KeepsEveryValueExactlyThroughAFileRoundTrip) {
  hive::Hive h("HKEY_CURRENT_USER");
  // Names with ']' and with blanks at both ends must survive the key line.
  hive::Key& k = h.Root().AddSubKey("b key ]").AddSubKey(" spaced ");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Each value has an escape, a line break, a missing or inner terminator, empty data, short dword
  // data, every byte value or a type with no name, all of which the text form must keep exactly.
  const std::vector<hive::Value> values = {
      {"line\\break \"q\"", hive::kSz, std::string("two\r\nlines") + '\0'},
      {"no zero", hive::kSz, "abc"},
      {"inner zero", hive::kSz, std::string("a\0b\0", 4)},
      {"empty sz", hive::kSz, ""},
      {"short dword", hive::kDword, "ab"},
      {"all bytes", hive::kBinary, all},
      {"odd type", 0x12345678, "x"},
      {"multi", hive::kMultiSz, std::string("a\0b\0\0", 5)},
  };
  for (const auto& v : values) k.SetValue(v.name, v.type, v.data);
  // "a first" is added after "b key ]" yet must be written first.
  h.Root().AddSubKey("a first");
  h.Root().SetValue("", hive::kSz, std::string("root") + '\0');

  const std::string text = h.Serialize();
  hive::Hive back = hive::Hive::Parse(text, "HKEY_CURRENT_USER", "u.reg");
  EXPECT_EQ(back.Serialize(), text);
  const hive::Key* k2 = back.Find({"b key ]", " spaced "});
  ASSERT_NE(k2, nullptr);
  ASSERT_EQ(k2->Values().size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(k2->Values()[i].name, values[i].name);
    EXPECT_EQ(k2->Values()[i].type, values[i].type);
    EXPECT_EQ(k2->Values()[i].data, values[i].data) << values[i].name;
  }
  // Sub-keys come out in name order; lines stay within 80 columns.
  EXPECT_EQ(back.Root().SubKeys()[0]->Name(), "a first");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Every line, continued hex lines included, has at most 80 characters before its '\n'.
    EXPECT_LE(end - start, 80u);
    start = end + 1;
  }
}

}  // namespace
