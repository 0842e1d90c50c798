/*
 * Checks that FormatPercent writes a number as text and PercentTextX gives its left edge: each
 * digit takes 20, so 42 starts at 60 - 2 x 20 = 20, while -5 starts at 40 like a single digit.
 */
#include "controls/percent_text.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(PercentText, TextAndRightAlignedPosition) {
  struct Case {
    int value;
    const wchar_t* text;
    int x;
  } cases[] = {
      {0, L"0", 40}, {5, L"5", 40}, {9, L"9", 40}, {10, L"10", 20},
      {42, L"42", 20}, {99, L"99", 20}, {100, L"100", 0}, {-5, L"-5", 40},
  };
  for (const Case& c : cases) {
    PercentText text;
    ASSERT_TRUE(FormatPercent(c.value, text)) << c.value;
    EXPECT_STREQ(text.c_str(), c.text);
    EXPECT_EQ(PercentTextX(c.value), c.x) << c.value;
  }
}

// The text buffer holds 7 characters and the terminator.
TEST(PercentText, RefusesNumbersLongerThanSevenCharacters) {
  PercentText text;
  EXPECT_TRUE(FormatPercent(9999999, text));
  EXPECT_STREQ(text.c_str(), L"9999999");
  EXPECT_TRUE(FormatPercent(-999999, text));
  EXPECT_FALSE(FormatPercent(10000000, text));
  // The buffer held "-999999" from the call before, so a refusal must also clear it.
  EXPECT_STREQ(text.c_str(), L"");
  EXPECT_FALSE(FormatPercent(-2147483647 - 1, text));
}

}  // namespace
