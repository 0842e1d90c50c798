/*
 * Maps a fade step to an opacity and advances the step, reading the opacity first so that step 0
 * is shown too.
 */
#include "controls/fade.h"

uint8_t FadeAlpha(FadeCurve curve, int step) {
  unsigned s = static_cast<unsigned>(step);
  switch (curve) {
    case FadeCurve::kPageIn:
      // Step 17 gives 255; step 18 makes 270, stored as 14, nearly transparent.
      return static_cast<uint8_t>(s * 15);
    case FadeCurve::kPageOut:
      return static_cast<uint8_t>(255 - static_cast<uint8_t>(s * 15));
    case FadeCurve::kFinishIn:
      return static_cast<uint8_t>(s * 9);
    case FadeCurve::kFinishOut:
      return static_cast<uint8_t>(153 - static_cast<uint8_t>(s * 9));
  }
  return 255;
}

FadeTickResult AdvanceFade(int& fadeStep, FadeCurve curve) {
  FadeTickResult tick;
  tick.alpha = FadeAlpha(curve, fadeStep);
  ++fadeStep;
  tick.finished = fadeStep > kFadeLastStep;
  return tick;
}
