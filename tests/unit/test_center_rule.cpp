/*
 * Checks the placing of a window with fixed rectangles: it is centred over a reference, or over
 * the work area when the reference is null, and then kept inside the work area.
 */
#include "winui/center_rule.h"

#include <gtest/gtest.h>

namespace {

using winui::CenteredOrigin;
using winui::PlaceRect;

TEST(CenteredOrigin, CentresOverReferenceOrWorkAreaAndStaysInside) {
  const PlaceRect work = {0, 0, 1280, 1000};
  struct Case {
    const char* name;
    int w, h;
    bool hasReference;
    PlaceRect reference;
    int x, y;
  } cases[] = {
      {"work area", 550, 400, false, {}, 365, 300},
      {"over a page", 300, 150, true, {365, 300, 915, 700}, 490, 425},
      {"odd sizes", 306, 93, true, {365, 300, 915, 700}, 487, 454},
      {"pushed left and up", 300, 150, true, {1100, 900, 1400, 1100}, 980, 850},
      {"pushed right and down", 300, 150, true, {-400, -300, 100, 50}, 0, 0},
      {"larger than the work area keeps its corner", 1500, 1200, false, {}, 0, 0},
  };
  // Half the size is taken from the centre: for height 93, 500 - 46 = 454, while halving the gap
  // of 307 would give 453. An oversized window keeps the left and top edges.
  for (const Case& c : cases) {
    winui::PlacePoint p = CenteredOrigin(c.w, c.h, c.hasReference ? &c.reference : nullptr, work);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

TEST(CenteredOrigin, WorkAreaOfASecondMonitorLeftOfThePrimary) {
  const PlaceRect work = {-1920, 0, 0, 1040};
  winui::PlacePoint p = CenteredOrigin(550, 400, nullptr, work);
  EXPECT_EQ(p.x, -1235);
  EXPECT_EQ(p.y, 320);
  // Centring gives x = -50 - 275 = -325, whose right edge would be 225.
  const PlaceRect nearEdge = {-200, 100, 100, 300};
  p = CenteredOrigin(550, 400, &nearEdge, work);
  EXPECT_EQ(p.x, -550);  // kept inside the monitor's right edge
  EXPECT_EQ(p.y, 0);
}

}  // namespace
