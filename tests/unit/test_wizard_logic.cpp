// Decisions of the wizard pages that need no window.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "wizard/wizard_logic.h"

namespace {

// The buffer is edited in place and each call works on the previous result: Net becomes the
// ellipsis, which then absorbs Tools and after that Games. The drive and the last folder survive
// every round.
TEST(ShortenDisplayPath, RemovesOneSegmentPerRoundUntilItCannot) {
  wchar_t text[260] = L"D:\\Games\\Tools\\Net\\DroVan_Intl";
  const wchar_t* rounds[] = {L"D:\\Games\\Tools\\...\\DroVan_Intl", L"D:\\Games\\...\\DroVan_Intl",
                             L"D:\\...\\DroVan_Intl"};
  for (const wchar_t* expected : rounds) {
    // ASSERT rather than EXPECT, because a failed round would leave the wrong starting text for
    // the next ones.
    ASSERT_TRUE(ShortenDisplayPath(text, 260));
    EXPECT_STREQ(text, expected);
  }
  // Nothing is left between drive and last folder except the ellipsis, so the call reports false
  // and must leave the text alone.
  EXPECT_FALSE(ShortenDisplayPath(text, 260));
  EXPECT_STREQ(text, L"D:\\...\\DroVan_Intl");
}

TEST(ShortenDisplayPath, RefusesShortPathsAndOtherCapacities) {
  wchar_t one[260] = L"C:\\DroVan";
  EXPECT_FALSE(ShortenDisplayPath(one, 260));
  EXPECT_STREQ(one, L"C:\\DroVan");
  wchar_t none[260] = L"DroVan";
  EXPECT_FALSE(ShortenDisplayPath(none, 260));
  wchar_t two[260] = L"C:\\a\\b";
  // The path is the same in both calls, so the refusal at 259 comes from the capacity alone.
  EXPECT_FALSE(ShortenDisplayPath(two, 259));
  EXPECT_TRUE(ShortenDisplayPath(two, 260));
  EXPECT_STREQ(two, L"C:\\...\\b");
}

// The text is centred in 472 pixels and the button follows it: width 100 gives (472 - 100) / 2 =
// 186, then 186 + 100 + 5 = 291. Widths above 222 are placed as 222, so 400 gives the same pair as
// 222. An odd remainder rounds down: 101 gives 185.
TEST(PathLayout, ButtonSitsFivePixelsRightOfTheCentredText) {
  struct Case {
    int width, left, button;
  } cases[] = {{100, 186, 291}, {222, 125, 352}, {400, 125, 352}, {0, 236, 241}, {101, 185, 291}};
  for (const Case& c : cases) {
    EXPECT_EQ(PathTextLeft(c.width, 222, 472), c.left) << c.width;
    EXPECT_EQ(ChangePathButtonX(c.width, 222, 472), c.button) << c.width;
  }
}

TEST(FreeSpace, MegabytesFromTheTwoHalves) {
  EXPECT_FLOAT_EQ(FreeMegabytesFromBytes(0, 22u * 1048576u), 22.0f);
  // One 4096-byte step below the limit is about 21.996 and must not round up to 22.
  EXPECT_LT(FreeMegabytesFromBytes(0, 22u * 1048576u - 4096u), 22.0f);
  // The first argument is the high half: one unit there is 2^32 bytes, or 4096 MB.
  EXPECT_FLOAT_EQ(FreeMegabytesFromBytes(1, 0), 4096.0f);
  EXPECT_FLOAT_EQ(FreeMegabytesFromBytes(0, 0xFFFFFFFFu), 4096.0f);
}

// The volume is asked through the folder that will hold the directory: a share's
// path has no drive letter in front, and a trailing "\" is not a part.
TEST(FreeSpace, AskedThroughTheFolderInFrontOfTheLastPart) {
  struct Case {
    const wchar_t* path;
    size_t length;
  } cases[] = {
      {L"C:\\DroVan", 3},
      {L"C:\\Games\\DroVan", 9},
      {L"C:\\Games\\DroVan\\", 9},
      {L"\\\\server\\share\\DroVan", 15},
      {L"C:/Games/DroVan", 9},
      {L"DroVan", 0},
      {L"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeSpaceFolderLength(c.path), c.length) << c.path;
  EXPECT_EQ(FreeSpaceFolderLength(nullptr), 0u);
}

// The first three bytes are exempt, so the drive's colon and the slash of "C:/" pass, while the
// same characters later in the path do not. Control characters count as illegal too. Double-byte
// characters are stepped over whole, yet a colon right after one is still found.
TEST(IllegalCharacters, FromTheFourthByteOn) {
  struct Case {
    const char* path;
    bool illegal;
  } cases[] = {
      {"C:\\Games\\DroVan", false}, {"C:\\a:b", true},       {"C:\\a?b", true},
      {"C:\\a*b", true},            {"C:\\a|b", true},       {"C:\\a<b>", true},
      {"C:\\a\"b", true},           {"C:\\a/b", true},       {"C:/", false},
      {"C:\\\x81\x7c", false},  // a double-byte character whose second byte is "|"
      {"C:\\\xd4\xc6:", true},
      {"C:\\Games\\a\tb", true},     // a pasted tab in the last part
      {"C:\\Games\\x\x1f", true},
      {"C:\\Ga\x01mes\\x", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasIllegalPathCharacters(c.path), c.illegal) << c.path;
}

TEST(WindowPosition, RoundTripsThroughTheBackNotification) {
  int x = 0, y = 0;
  UnpackWindowPosition(PackWindowPosition(365, 312), &x, &y);
  EXPECT_EQ(x, 365);
  EXPECT_EQ(y, 312);
  // A negative coordinate needs its 16-bit half sign-extended when unpacked; otherwise -20 would
  // come back as 65516.
  UnpackWindowPosition(PackWindowPosition(-20, 40), &x, &y);
  EXPECT_EQ(x, -20);
  EXPECT_EQ(y, 40);
  // A monitor above or left of the primary one has negative coordinates.
  struct Case {
    // The last two rows are the limits of a signed 16-bit coordinate.
    int left, top;
  } cases[] = {{-1920, -1080}, {200, -5}, {-32768, -32768}, {32767, 32767}};
  for (const Case& c : cases) {
    UnpackWindowPosition(PackWindowPosition(c.left, c.top), &x, &y);
    EXPECT_EQ(x, c.left);
    EXPECT_EQ(y, c.top);
  }
}

// A page dragged above the screen's top, or onto a monitor left of or above
// the primary one, comes back where it stood, not 65 536 pixels lower.
TEST(WindowPosition, NegativeCoordinatesRoundTrip) {
  // The rows mixing both limits show that the sign of one half does not leak into the other.
  const int cases[][2] = {{100, -380}, {-1600, -200}, {-1, -1}, {32767, -32768}, {-32768, 32767}};
  for (const auto& c : cases) {
    int x = 0, y = 0;
    UnpackWindowPosition(PackWindowPosition(c[0], c[1]), &x, &y);
    EXPECT_EQ(x, c[0]) << c[0] << "," << c[1];
    EXPECT_EQ(y, c[1]) << c[0] << "," << c[1];
  }
}

// A click yields the pressed control's id, and 0 means no click. Each later row changes a single
// field of the first one, so every condition is shown to be necessary by itself.
TEST(Click, OnlyTheNotificationOfThePressedControlCounts) {
  struct Case {
    const char* what;
    ReleaseFacts facts;
    int clicked;
  } cases[] = {
      // {notification, value, onWindowItself, pressedControl, takesClicks}
      {"notification of the pressed control", {true, 2, false, 2, true}, 2},
      // Pressed on "quit" (id 2), released at window pixel (2, 0): the packed
      // position is 2 as well, but the release is on the window itself.
      {"release on the surface packing to the pressed id", {true, 2, true, 2, true}, 0},
      {"pressed on one control, released on another", {true, 1, false, 2, true}, 0},
      {"no press on a control before", {true, 2, false, 0, true}, 0},
      {"release with a key held", {false, 2, false, 2, true}, 0},
      {"window busy, disabled or leaving", {true, 2, false, 2, false}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClickedControl(c.facts), c.clicked) << c.what;
}

// Steps the animation until it reports finish and returns that tick, counted from 1, or -1 if it
// never does. The worker counts as done from doneAtTick onwards. The animation is taken by
// reference, so a run can continue from a state the caller has prepared.
int RunUntilFinished(ProgressAnimation& anim, int doneAtTick, int* maxPercent, bool* monotonic) {
  int previous = 0;
  *monotonic = true;
  *maxPercent = 0;
  // The bound turns an animation that never finishes into a failed expectation instead of a hang.
  for (int tick = 1; tick < 5000; ++tick) {
    ProgressAnimation::Tick t = anim.Step(tick >= doneAtTick);
    // Percent is looked at only on ticks that ask for it to be shown.
    if (t.setPercent) {
      if (t.percent < previous) *monotonic = false;
      previous = t.percent;
      if (t.percent > *maxPercent) *maxPercent = t.percent;
    }
    if (t.finish) return tick;
  }
  return -1;
}

// With the worker done from the first tick, 304 is the length of the animation itself.
TEST(ProgressAnimation, TakesThreeHundredFourTicksWithoutWaits) {
  ProgressAnimation anim;
  int maxPercent = 0;
  bool monotonic = false;
  EXPECT_EQ(RunUntilFinished(anim, 1, &maxPercent, &monotonic), 304);
  EXPECT_EQ(maxPercent, 100);
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(anim.percent, 100);
}

TEST(ProgressAnimation, AnEarlyWorkerDoesNotShortenIt) {
  ProgressAnimation anim;
  int maxPercent = 0;
  bool monotonic = false;
  EXPECT_EQ(RunUntilFinished(anim, 100, &maxPercent, &monotonic), 304);
}

TEST(ProgressAnimation, HoldsAtNinetyFourUntilTheWorkerIsDone) {
  ProgressAnimation anim;
  // 600 ticks are well beyond the 304 of a full run, so the animation has surely reached its
  // waiting point.
  for (int tick = 0; tick < 600; ++tick) anim.Step(false);
  EXPECT_EQ(anim.percent, 94);
  EXPECT_EQ(anim.animUnits, 284);
  EXPECT_EQ(anim.runnerX, 483);
  EXPECT_FALSE(anim.finished);
  // The runner keeps cycling its frames in place.
  int frames[3] = {0, 0, 0};
  // Six ticks must show each of the three frames at least once, although the position no longer
  // advances.
  for (int tick = 0; tick < 6; ++tick) {
    anim.Step(false);
    frames[anim.runnerFrame]++;
  }
  EXPECT_GT(frames[0], 0);
  EXPECT_GT(frames[1], 0);
  EXPECT_GT(frames[2], 0);
  int maxPercent = 0;
  bool monotonic = false;
  // Ticks start at 1, so 0 means the worker is done at once. Finishing in fewer than 30 ticks
  // shows that the animation resumes from 94 percent instead of starting over.
  int ticks = RunUntilFinished(anim, 0, &maxPercent, &monotonic);
  EXPECT_GT(ticks, 10);
  EXPECT_LT(ticks, 30);
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(maxPercent, 100);
}

}  // namespace
