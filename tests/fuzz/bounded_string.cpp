// The bounded buffers every path and command lives in, against a plain string:
// a refused operation changes nothing, an accepted one does exactly what it
// says, and the buffer is always terminated and zero after its text.
#include <string>

#include "base/fixed_str.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Runs after each operation, refused ones included. The model changes only when the buffer
// accepts, so a refusal that altered the buffer shows up here as a mismatch.
template <typename CharT, size_t N>
void CheckState(const BoundedString<CharT, N>& s, const std::basic_string<CharT>& model) {
  FUZZ_CHECK(s.length() == model.size());
  FUZZ_CHECK(model.size() < N);
  FUZZ_CHECK(std::basic_string<CharT>(s.c_str()) == model);
  // Covers the terminator and the whole tail: with N = 8, cutting 7 characters to 2 must leave
  // indices 2 to 7 zero.
  for (size_t i = model.size(); i < N; ++i) FUZZ_CHECK(s[i] == 0);
  FUZZ_CHECK(s.empty() == model.empty());
  FUZZ_CHECK(s.last() == (model.empty() ? CharT(0) : model.back()));
}

template <typename CharT, size_t N>
void Run(FuzzInput& in) {
  BoundedString<CharT, N> s;
  std::basic_string<CharT> model;
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    std::basic_string<CharT> text;
    // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 in a wchar_t instead of
    // sign-extending it.
    for (char c : in.Field(N + 8)) text += static_cast<CharT>(static_cast<unsigned char>(c));
    const size_t k = op >> 3;
    switch (op & 7) {
      case 0:
        // A refusal is accepted only if the text leaves no room for the terminator: for N = 8, 7
        // characters must fit.
        if (s.assign(text.c_str())) model = text;
        else FUZZ_CHECK(text.size() >= N);
        break;
      case 1:
        if (s.append(text.c_str())) model += text;
        else FUZZ_CHECK(model.size() + text.size() >= N);
        break;
      case 2: {
        // k is 0 to 31, so the character is 1 to 32 and never the terminator.
        const CharT c = static_cast<CharT>(k + 1);
        if (s.append(c)) model += c;
        else FUZZ_CHECK(model.size() + 1 >= N);
        break;
      }
      case 3:
        // A k at or past the length must change nothing.
        s.truncate(k);
        if (k < model.size()) model.resize(k);
        break;
      case 4: {
        // A prefix of itself, through the aliasing path of assign.
        const size_t n = k < model.size() ? k : model.size();
        FUZZ_CHECK(s.assign(s.c_str(), n));
        model.resize(n);
        break;
      }
      case 5: {
        // Holds up to N + 3 characters, so sources too long for s reach the assign between
        // capacities.
        BoundedString<CharT, N + 4> wider;
        if (!wider.assign(text.c_str())) break;
        if (s.assign(wider)) model = text;
        else FUZZ_CHECK(text.size() >= N);
        break;
      }
      case 6: {
        BoundedString<CharT, 6> narrow;
        // Five characters plus the terminator always fit in narrow.
        std::basic_string<CharT> piece = text.substr(0, 5);
        FUZZ_CHECK(narrow.assign(piece.c_str()));
        if (s.append(narrow)) model += piece;
        else FUZZ_CHECK(model.size() + piece.size() >= N);
        break;
      }
      default:
        s.clear();
        model.clear();
        break;
    }
    CheckState(s, model);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  switch (in.Byte() % 3) {
    case 0: Run<char, 8>(in); break;
    case 1: Run<char, 260>(in); break;
    default: Run<wchar_t, 8>(in); break;
  }
  return 0;
}
