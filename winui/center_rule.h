// Where a window goes when it is centred: platform-free, so the rule can be
// tested without a display.
#pragma once

namespace winui {

struct PlaceRect {
  int left, top, right, bottom;
};

struct PlacePoint {
  int x, y;
};

// Top-left corner of a width x height window centred over `reference` (null:
// over the work area), then pushed inside the work area: first against its
// right and bottom edges, then against its left and top edges, so a window
// larger than the work area keeps its top-left corner visible.
PlacePoint CenteredOrigin(int width, int height, const PlaceRect* reference,
                          const PlaceRect& workArea);

}  // namespace winui
