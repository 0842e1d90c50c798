#include "controls/percent_text.h"

bool FormatPercent(int value, PercentText& text) {
  text.clear();
  wchar_t digits[12];  // the digits of an int
  int count = 0;
  // Through a negative magnitude so INT_MIN needs no special case.
  int rest = value < 0 ? value : -value;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  wchar_t ordered[13];  // the digits and a sign
  int n = 0;
  if (value < 0) ordered[n++] = L'-';
  while (count > 0) ordered[n++] = digits[--count];
  return text.assign(ordered, static_cast<size_t>(n));
}

int PercentTextX(int value) {
  if (value / 10 == 0) return 40;
  if (value / 100 == 0) return 20;
  return 0;
}
