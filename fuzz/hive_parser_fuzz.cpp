// Hive files come from administrators' editors: any bytes either parse or give a parse
// error naming a line of the file. A parsed hive keeps the store's rules (names and depth
// within limits, sub-keys sorted and unique, every key and value found by its name in another
// letter case), and what the store writes back reads back as the same tree.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/Hive.h"

const char* const kFuzzTarget = "hive_parser";

namespace {

constexpr size_t kMaxReadBack = 64 << 10;

// Lines as the parser counts them: a last line without its line break counts too.
int LineCount(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

// Trees are walked with a list, not recursion, so that deep inputs test the parser
// rather than these checks; each step does its own key's work, so a walk takes time in
// step with the file.
void CheckRules(const hive::Hive& h) {
  std::vector<std::string> path;  // names down to the key in hand
  std::vector<std::pair<const hive::Key*, size_t>> todo{{&h.Root(), 0}};  // key, next sub-key
  while (!todo.empty()) {
    auto& [key, next] = todo.back();
    if (next == 0) {
      for (const hive::Value& v : key->Values()) {
        if (hive::CharacterCount(v.name) > hive::kMaxValueNameLength)
          Broken("a value name breaks the limit");
        if (key->FindValue(v.name) != &v || key->FindValue(hive::FoldCase(v.name)) != &v)
          Broken("a value is not found by its name");
      }
      for (size_t i = 0; i < key->SubKeys().size(); ++i) {
        const hive::Key& sub = *key->SubKeys()[i];
        const std::string& name = sub.Name();
        if (name.empty() || hive::CharacterCount(name) > hive::kMaxKeyNameLength ||
            name.find('\\') != std::string::npos)
          Broken("a key name breaks the limits");
        if (i > 0 && !(hive::FoldCase(key->SubKeys()[i - 1]->Name()) < hive::FoldCase(name)))
          Broken("sub-keys are not sorted and unique");
        if (key->FindSubKey(name) != &sub || key->FindSubKey(hive::FoldCase(name)) != &sub)
          Broken("a sub-key is not found by its name");
      }
      if (path.size() > hive::kMaxKeyDepth) Broken("a key deeper than the registry allows");
      // A whole path is looked up from the ends of the tree: each file line makes one.
      if (key->SubKeys().empty()) {
        std::vector<std::string> upper = path;
        for (std::string& name : upper) name = hive::FoldCase(name);
        if (h.Find(path) != key || h.Find(upper) != key) Broken("a key is not found by its path");
      }
    }
    if (next == key->SubKeys().size()) {
      todo.pop_back();
      if (!path.empty()) path.pop_back();
      continue;
    }
    const hive::Key* sub = key->SubKeys()[next++].get();
    path.push_back(sub->Name());
    todo.emplace_back(sub, 0);
  }
}

bool SameTree(const hive::Key& root_a, const hive::Key& root_b) {
  std::vector<std::pair<const hive::Key*, const hive::Key*>> todo{{&root_a, &root_b}};
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    todo.pop_back();
    if (a->Name() != b->Name() || a->Values().size() != b->Values().size() ||
        a->SubKeys().size() != b->SubKeys().size())
      return false;
    for (size_t i = 0; i < a->Values().size(); ++i) {
      const hive::Value &x = a->Values()[i], &y = b->Values()[i];
      if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    for (size_t i = 0; i < a->SubKeys().size(); ++i)
      todo.emplace_back(a->SubKeys()[i].get(), b->SubKeys()[i].get());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string written;
  {
    hive::Hive parsed("");
    try {
      parsed = hive::Hive::Parse(text, "HKEY_LOCAL_MACHINE", "fuzz.reg");
    } catch (const hive::ParseError& e) {
      if (e.Line() < 1 || e.Line() > std::max(1, LineCount(text)))
        Broken("a parse error names a line outside the file");
      if (!std::string_view(e.what()).starts_with("fuzz.reg:"))
        Broken("a parse error without file");
      return 0;
    }
    CheckRules(parsed);
    written = parsed.Serialize();
    // The bounded form is the same text, and nothing when one byte less is allowed.
    if (parsed.Serialize(written.size()) != written || parsed.Serialize(written.size() - 1))
      Broken("the bounded written form differs");
    // Deep keys repeat their paths in the written form; reading back hundreds of KiB of it
    // would slow the run to a few hundred inputs a second. The tests read such hives back.
    if (written.size() > kMaxReadBack) return 0;
    // Only the bytes the administrator wrote may be refused, never the store's own.
    const hive::Hive again = hive::Hive::Parse(written, "HKEY_LOCAL_MACHINE", "written.reg");
    if (!SameTree(parsed.Root(), again.Root())) Broken("the written hive reads back different");
    if (again.Serialize() != written) Broken("writing the hive again gives other text");
  }
  return 0;
}
