// The default target directory: template expansion with an environment
// variable and the current directory.
#include <string>

#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct FakeEnvironment {
  EnvLookupResult result;
  std::string value;
  int calls = 0;
  std::string askedFor;
};

// Counting the calls and keeping the name lets the target check that a template asks at most once,
// and for exactly the text between its braces.
EnvLookupResult Lookup(const char* name, PathA& value, void* context) {
  auto* env = static_cast<FakeEnvironment*>(context);
  ++env->calls;
  env->askedFor = name;
  value.clear();
  if (env->result == EnvLookupResult::kOk) FUZZ_CHECK(value.assign(env->value.c_str()));
  return env->result;
}

// No trail map is needed here: "/" is 0x2F, below the 0x40 where second bytes start.
std::string Backslashed(std::string text) {
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// The documented resolution with the documented fallbacks.
std::string Reference(const std::string& templ, const FakeEnvironment& env, const char* cwd,
                      bool* lookedUp, std::string* name) {
  const std::string fallback = kFallbackTargetDir;
  std::string dir = Backslashed(templ);
  *lookedUp = false;
  if (!dir.empty() && dir[0] == '{') {
    size_t close = dir.find('}');
    // An unclosed brace ends in the fallback with lookedUp still false, so even one lookup breaks
    // the property on env.calls.
    if (close == std::string::npos) return fallback;
    *lookedUp = true;
    *name = dir.substr(1, close - 1);
    // One character after the brace is skipped, whatever it is: in "{X}\App" close is 2 and rest
    // is substr(4), "App". A template that ends at the brace leaves rest empty.
    std::string rest = close + 1 < dir.size() ? dir.substr(close + 2) : "";
    if (env.result != EnvLookupResult::kOk) {
      dir = fallback;
    } else {
      std::string result = env.value;
      // A 0x5C second byte at the end is no separator.
      if (result.empty() || result.back() != '\\' || GbkTrailMap(result)[result.size() - 1])
        result += '\\';
      result += rest;
      dir = result.size() <= 259 ? result : fallback;
    }
  }
  // This also judges an expanded value: without a colon at index 1 it goes below the current
  // directory, so "App" under "C:\W" gives "C:\W\App".
  if (dir.size() < 2 || dir[1] != ':') {
    if (!cwd) return fallback;
    std::string result = std::string(cwd) + "\\" + dir;
    dir = result.size() <= 259 ? result : fallback;
  }
  return dir;
}

// Every byte from the terminator to the buffer's end must be zero, so no remnant of a longer
// template or intermediate text survives.
void CheckBuffer(const PathA& dir) {
  const size_t n = dir.length();
  FUZZ_CHECK(n <= 259);
  for (size_t i = n; i < PathA::kCapacity; ++i) FUZZ_CHECK(dir[i] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  // The low two bits choose the lookup result and bit 2 takes the current directory away: 6 means
  // kOk with a null cwd.
  const uint8_t flags = in.Byte();
  FakeEnvironment env;
  env.result = (flags & 3) == 0 ? EnvLookupResult::kUnset
               : (flags & 3) == 1 ? EnvLookupResult::kTooLong
                                  : EnvLookupResult::kOk;
  const std::string templ = in.Field();
  env.value = in.Field();
  const std::string cwdText = in.Field();
  const char* cwd = flags & 4 ? nullptr : cwdText.c_str();

  PathA dir;
  // Field() stops at 259 bytes by default, so template and value both fit a PathA with its
  // terminator.
  FUZZ_CHECK(dir.assign(templ.c_str()));
  ExpandTargetTemplate(dir, Lookup, &env, cwd);
  CheckBuffer(dir);
  bool lookedUp = false;
  std::string name;
  const std::string expected = Reference(templ, env, cwd, &lookedUp, &name);
  FUZZ_CHECK(std::string(dir.c_str()) == expected);
  FUZZ_CHECK(env.calls == (lookedUp ? 1 : 0));
  if (lookedUp) FUZZ_CHECK(env.askedFor == name);

  // A result that is already an absolute path stays what it is, with its
  // separators as backslashes.
  if (dir[0] != '{' && dir[1] == ':') {
    PathA again = dir;
    // With the variable unset and no current directory, treating the path as relative could not go
    // unnoticed.
    FakeEnvironment none{EnvLookupResult::kUnset, "", 0, ""};
    ExpandTargetTemplate(again, Lookup, &none, nullptr);
    FUZZ_CHECK(std::string(again.c_str()) == Backslashed(dir.c_str()));
    FUZZ_CHECK(none.calls == 0);
  }
  return 0;
}
