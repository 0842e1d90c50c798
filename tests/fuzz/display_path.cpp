// The welcome window's display-path shortening.
#include <cwchar>
#include <memory>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "wizard/wizard_logic.h"

namespace {

constexpr size_t kCapacity = 260;
const std::wstring kEllipsis = L"\\...\\";

// One round as the welcome window documents it: U is the text with its first
// "\...\" replaced by "\"; its last segment S and the part P in front of the
// segment before it make P + "\...\" + S.
bool ReferenceShorten(const std::wstring& text, std::wstring& out) {
  std::wstring u = text;
  size_t mark = u.find(kEllipsis);
  if (mark != std::wstring::npos) u.replace(mark, kEllipsis.size(), L"\\");
  size_t last = u.rfind(L'\\');
  if (last == std::wstring::npos || last == 0) return false;
  std::wstring segment = u.substr(last + 1);
  size_t before = u.rfind(L'\\', last - 1);
  if (before == std::wstring::npos) return false;
  out = u.substr(0, before) + kEllipsis + segment;
  return out.size() < kCapacity;
}

std::wstring LastSegment(const std::wstring& text) { return text.substr(text.rfind(L'\\') + 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const std::wstring original = Utf16Units(in.Rest(), kCapacity - 1);
  // Exactly 260 characters on the heap: the address sanitizer sees any access
  // outside them.
  std::unique_ptr<wchar_t[]> text(new wchar_t[kCapacity]());
  std::wmemcpy(text.get(), original.c_str(), original.size() + 1);

  if (mode == 1 || mode == 2) {
    FUZZ_CHECK(!ShortenDisplayPath(text.get(), mode == 1 ? kCapacity - 1 : kCapacity + 1));
    FUZZ_CHECK(original == text.get());
    return 0;
  }

  std::wstring current = original;
  size_t separators = 0;
  for (wchar_t c : original) separators += c == L'\\';
  for (size_t round = 0;; ++round) {
    std::wstring expected;
    const bool expectShorter = ReferenceShorten(current, expected);
    const bool shortened = ShortenDisplayPath(text.get(), kCapacity);
    FUZZ_CHECK(shortened == expectShorter);
    const std::wstring now(text.get(), std::wcslen(text.get()));
    FUZZ_CHECK(now.size() < kCapacity);
    if (!shortened) {
      FUZZ_CHECK(now == current);  // a refusal leaves the text alone
      break;
    }
    FUZZ_CHECK(now == expected);
    // The start of the path and its last segment always stay in view.
    FUZZ_CHECK(now[0] == original[0]);
    FUZZ_CHECK(LastSegment(now) == LastSegment(original));
    FUZZ_CHECK(now.find(kEllipsis) != std::wstring::npos);
    // Every round after the first removes a separator: the window's loop ends.
    FUZZ_CHECK(round <= separators);
    current = now;
  }
  return 0;
}
