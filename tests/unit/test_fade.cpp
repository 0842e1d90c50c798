#include "controls/fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> RunFade(FadeCurve curve) {
  std::vector<int> alphas;
  int fadeStep = 0;
  for (int tick = 0; tick < 40; ++tick) {
    FadeTickResult r = AdvanceFade(fadeStep, curve);
    alphas.push_back(r.alpha);
    if (r.finished) break;
  }
  return alphas;
}

std::vector<int> Sequence(int first, int step) {
  std::vector<int> v;
  for (int s = 0; s < 18; ++s) v.push_back(first + step * s);
  return v;
}

TEST(Fade, EachCurveRunsEighteenTicksFromItsFirstToItsLastAlpha) {
  struct Case {
    FadeCurve curve;
    std::vector<int> alphas;
  } cases[] = {
      {FadeCurve::kPageIn, Sequence(0, 15)},       // 0, 15 ... 255
      {FadeCurve::kPageOut, Sequence(255, -15)},   // 255 ... 0
      {FadeCurve::kFinishIn, Sequence(0, 9)},      // 0 ... 153: never opaque
      {FadeCurve::kFinishOut, Sequence(153, -9)},  // 153 ... 0
  };
  for (const Case& c : cases) EXPECT_EQ(RunFade(c.curve), c.alphas) << int(c.curve);
  EXPECT_EQ(RunFade(FadeCurve::kPageIn).back(), 255);
  EXPECT_EQ(RunFade(FadeCurve::kFinishIn).back(), 153);
}

// Only the low byte of s x 15 counts, which shows once a shared counter has
// run past the last step.
TEST(Fade, ProductIsTakenInEightBits) {
  EXPECT_EQ(FadeAlpha(FadeCurve::kPageIn, 18), 14);    // 270 -> 14
  EXPECT_EQ(FadeAlpha(FadeCurve::kPageOut, 18), 241);  // 255 - 14
  EXPECT_EQ(FadeAlpha(FadeCurve::kPageIn, 20), 44);    // 300 -> 44
  EXPECT_EQ(FadeAlpha(FadeCurve::kFinishIn, 29), 5);   // 261 -> 5
  EXPECT_EQ(FadeAlpha(FadeCurve::kFinishOut, 18), 153 - 162 + 256);
}

// A second fade started while the first runs resets the shared counter; both
// timers keep advancing it, so each ends after fewer than 18 of its own ticks,
// and both finish.
TEST(Fade, TwoFadesSharingTheCounterEachEndEarly) {
  int fadeStep = 0;
  std::vector<int> inAlphas, outAlphas;
  for (int k = 0; k < 6; ++k) inAlphas.push_back(AdvanceFade(fadeStep, FadeCurve::kPageIn).alpha);
  fadeStep = 0;  // the fade out starts
  bool inDone = false, outDone = false;
  int inTicks = 6, outTicks = 0;
  int lastAlpha = -1;
  while (!(inDone && outDone)) {
    if (!inDone) {
      FadeTickResult r = AdvanceFade(fadeStep, FadeCurve::kPageIn);
      ++inTicks;
      inDone = r.finished;
      lastAlpha = r.alpha;
    }
    if (!outDone) {
      FadeTickResult r = AdvanceFade(fadeStep, FadeCurve::kPageOut);
      ++outTicks;
      outDone = r.finished;
      outAlphas.push_back(r.alpha);
      lastAlpha = r.alpha;
    }
    ASSERT_LT(inTicks + outTicks, 60);
  }
  EXPECT_LT(inTicks, 18);
  EXPECT_LT(outTicks, 18);
  EXPECT_EQ(inAlphas, (std::vector<int>{0, 15, 30, 45, 60, 75}));
  EXPECT_EQ(outAlphas.front(), 240);  // the fade in took step 0 of the fresh count
  EXPECT_EQ(inTicks, 16);
  EXPECT_EQ(outTicks, 9);
  // The fade in ticked last, at step 18: 270 in 8 bits.
  EXPECT_EQ(lastAlpha, 14);
}

}  // namespace
