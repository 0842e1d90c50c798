// Run-form selection and the reading of integer arguments.
#include <climits>
#include <string>

#include "startup/run_form.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The highest argv index a form reads: S6 reads argv[5], S5 argv[4], S4
// argv[3]; SD and the wizard read no argument after argv[1].
int LastArgumentRead(RunForm form) {
  switch (form) {
    case RunForm::kS6: return 5;
    case RunForm::kS5: return 4;
    case RunForm::kS4: return 3;
    case RunForm::kSD: return 1;
    case RunForm::kInteractive: return 0;
  }
  return 99;
}

bool IsAsciiSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// wcstol with base 10 over ASCII text: white space, a sign, digits; an
// out-of-range value saturates.
long ReferenceRead(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long value = 0;
  bool saturated = false;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    long digit = text[i] - L'0';
    if (saturated) continue;
    if (!negative && value > (LONG_MAX - digit) / 10) {
      value = LONG_MAX;
      saturated = true;
    } else if (negative && value < (LONG_MIN + digit) / 10) {
      value = LONG_MIN;
      saturated = true;
    } else {
      value = value * 10 + (negative ? -digit : digit);
    }
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int argc = static_cast<int8_t>(in.Byte());
  const bool silent = in.Byte() & 1;
  const RunForm form = SelectRunForm(argc, silent);
  // A form never reads an argument the vector does not hold, and every
  // silent start with a first argument gets a silent form.
  FUZZ_CHECK(form == RunForm::kInteractive || LastArgumentRead(form) < argc);
  FUZZ_CHECK((form != RunForm::kInteractive) == (silent && argc >= 2));
  FUZZ_CHECK((form == RunForm::kS4) == (silent && argc == 4));
  FUZZ_CHECK((form == RunForm::kS5) == (silent && argc == 5));
  FUZZ_CHECK((form == RunForm::kS6) == (silent && argc == 6));

  const std::wstring text = Utf16Units(in.Rest(), 300);
  const long value = ReadIntArgument(text.c_str());
  // Blanks in front never change the value.
  FUZZ_CHECK(ReadIntArgument((L" \t" + text).c_str()) == value);
  bool ascii = true;
  for (wchar_t c : text) ascii = ascii && c < 0x80;
  if (ascii) FUZZ_CHECK(value == ReferenceRead(text));
  // Text that starts with neither blank, sign nor digit reads as 0.
  if (!text.empty() && text[0] < 0x80 && !IsAsciiSpace(text[0]) && text[0] != L'+' &&
      text[0] != L'-' && (text[0] < L'0' || text[0] > L'9'))
    FUZZ_CHECK(value == 0);
  return 0;
}
