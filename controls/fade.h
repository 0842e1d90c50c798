// The arithmetic of the layered-window fades. Platform-free.
//
// A fading window keeps one step counter, fadeStep, shared by all its fade
// timers. Each tick sets the opacity for the current step, advances the
// counter, and ends the fade once the counter exceeds 17: 18 ticks, steps 0
// to 17. A fade started while another runs resets the shared counter, so both
// then finish after fewer than 18 ticks of their own.
#pragma once
#include <cstdint>

enum class FadeCurve {
  kPageIn,     // 15 x s: 0, 15 ... 255
  kPageOut,    // 255 - 15 x s: 255 ... 0
  kFinishIn,   // 9 x s: 0, 9 ... 153; the finish window never becomes opaque
  kFinishOut,  // 153 - 9 x s: 153 ... 0
};

constexpr int kFadeLastStep = 17;

// The opacity of step s. The product is taken in 8 bits, only its low byte
// counts, which matters once a shared counter has run past 17.
uint8_t FadeAlpha(FadeCurve curve, int step);

struct FadeTickResult {
  uint8_t alpha;  // opacity to set for this tick
  bool finished;  // the fade's end action runs after this tick
};

// One tick: the opacity for the current step, then the step advances.
FadeTickResult AdvanceFade(int& fadeStep, FadeCurve curve);
