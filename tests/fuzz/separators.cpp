// The double-byte aware separator walks of engine/path_logic and the bounded
// compositions built on them.
#include <cstring>
#include <string>

#include "engine/install_dir/path_logic.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

PathA FromText(const std::string& text) {
  PathA p;
  FUZZ_CHECK(p.assign(text.c_str(), text.size()));
  return p;
}

std::string Bytes(const PathA& p) { return std::string(p.c_str(), PathA::kCapacity); }

// The walk of NormaliseToSlashes over all 260 bytes: the double-byte state
// starts again after every zero byte.
std::string ExpectedSlashes(const std::string& buffer) {
  std::string out = buffer;
  size_t start = 0;
  while (start < buffer.size()) {
    size_t end = buffer.find('\0', start);
    if (end == std::string::npos) end = buffer.size();
    std::string segment = buffer.substr(start, end - start);
    std::vector<bool> trail = GbkTrailMap(segment);
    for (size_t i = 0; i < segment.size(); ++i)
      if (segment[i] == '\\' && !trail[i]) out[start + i] = '/';
    start = end + 1;
  }
  return out;
}

// A text that ends where `n` bytes of `text` end keeps every character whole.
bool EndsOnCharacterBoundary(const std::string& text, size_t n) {
  return n >= text.size() || !GbkTrailMap(text)[n];
}

void CheckTrailWalk(const std::string& text) {
  std::vector<bool> trail = GbkTrailMap(text);
  for (size_t i = 0; i <= text.size(); ++i)
    FUZZ_CHECK(IsGbkTrailByte(text.c_str(), i) == trail[i]);
}

void CheckNormalise(const std::string& raw) {
  // The buffer as GetCurrentDirectoryA or a page leaves it: text, zero, and
  // anything after it.
  std::string buffer = raw.substr(0, PathA::kCapacity);
  buffer.resize(PathA::kCapacity, '\0');
  PathA dir, copy;
  std::memcpy(dir.data(), buffer.data(), PathA::kCapacity);
  dir[PathA::kCapacity - 1] = 0;
  buffer[PathA::kCapacity - 1] = 0;
  NormaliseToSlashes(dir, copy);
  const std::string slashed = Bytes(dir);
  FUZZ_CHECK(slashed == ExpectedSlashes(buffer));
  std::string backslashed = slashed;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  FUZZ_CHECK(Bytes(copy) == backslashed);
  // No character is split: the text keeps its character boundaries.
  const std::string text(dir.c_str());
  FUZZ_CHECK(GbkTrailMap(text) == GbkTrailMap(std::string(buffer.c_str())));
  // Normalising again changes nothing; going back gives the copy.
  PathA again = dir, copy2;
  NormaliseToSlashes(again, copy2);
  FUZZ_CHECK(Bytes(again) == slashed);
  FUZZ_CHECK(Bytes(copy2) == Bytes(copy));
  SlashesToBackslashes(again);
  FUZZ_CHECK(Bytes(again) == Bytes(copy));
}

void CheckTrailingBackslash(const std::string& text) {
  const size_t n = text.size();
  const bool separatorAtEnd = n > 0 && text[n - 1] == '\\' && !GbkTrailMap(text)[n - 1];
  // "/" is never a second byte: it always ends in a separator.
  FUZZ_CHECK(EndsWithSeparator(text.c_str()) == (separatorAtEnd || (n > 0 && text[n - 1] == '/')));
  PathA a = FromText(text);
  DropTrailingBackslash(a);
  FUZZ_CHECK(std::string(a.c_str()) == (separatorAtEnd ? text.substr(0, n - 1) : text));
  PathA b = FromText(text);
  DropTrailingBackslashLong(b);
  const std::string enterForm(b.c_str());
  FUZZ_CHECK(enterForm == (separatorAtEnd && n >= 5 ? text.substr(0, n - 1) : text));
  FUZZ_CHECK(EndsOnCharacterBoundary(text, enterForm.size()));
}

void CheckTrimAndQuestionMarks(const std::string& text) {
  PathA p = FromText(text);
  TrimTrailingBlanks(p);
  const std::string trimmed(p.c_str());
  FUZZ_CHECK(text.compare(0, trimmed.size(), trimmed) == 0);
  FUZZ_CHECK(text.find_first_not_of(' ', trimmed.size()) == std::string::npos);
  FUZZ_CHECK(trimmed.size() <= 1 || trimmed.back() != ' ');
  FUZZ_CHECK(text.empty() == trimmed.empty());
  // A blank is never the second byte of a valid character, so trimming never
  // splits one.
  const std::string valid = ValidGbk(text);
  PathA v = FromText(valid);
  TrimTrailingBlanks(v);
  FUZZ_CHECK(EndsOnCharacterBoundary(valid, v.length()));

  PathA q = FromText(text);
  FUZZ_CHECK(QuestionMarksToSpaces(q.data()) == static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); ++i)
    FUZZ_CHECK(q[i] == (text[i] == '?' ? ' ' : text[i]));
}

void CheckCompositions(FuzzInput& in) {
  const std::string a = in.Field(400), b = in.Field(400);
  PathA joined;
  const bool fits = a.size() + b.size() <= 259;
  FUZZ_CHECK(JoinPath(joined, a.c_str(), b.c_str()) == fits);
  FUZZ_CHECK(std::string(joined.c_str()) == (fits ? a + b : ""));

  const char separator = static_cast<char>(in.Byte() & 1 ? '\\' : 0);
  const std::string command = in.Field(400);
  const size_t blank = command.find(' ');
  const std::string name = command.substr(0, blank);
  const std::string arguments = blank == std::string::npos ? "" : command.substr(blank);
  const std::string expected =
      "\"" + a + (separator ? std::string(1, separator) : "") + name + "\"" + arguments;
  PathA composed;
  const bool ok = ComposeQuotedCommand(composed, a.c_str(), separator, command.c_str());
  FUZZ_CHECK(ok == (expected.size() <= 259));
  FUZZ_CHECK(std::string(composed.c_str()) == (ok ? expected : ""));
  FixedStr<1200> wide;
  FUZZ_CHECK(ComposeQuotedCommand(wide, a.c_str(), separator, command.c_str()));
  FUZZ_CHECK(std::string(wide.c_str()) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string text = raw.substr(0, raw.find('\0')).substr(0, 259);
  CheckTrailWalk(text);
  CheckNormalise(raw);
  CheckTrailingBackslash(text);
  CheckTrimAndQuestionMarks(text);
  CheckCompositions(in);
  return 0;
}
