/*
 * Computes a window's corner in plain integers by aligning centres, then clamping to the work
 * area.
 */
#include "winui/center_rule.h"

namespace winui {

PlacePoint CenteredOrigin(int width, int height, const PlaceRect* reference,
                          const PlaceRect& workArea) {
  const PlaceRect& over = reference ? *reference : workArea;
  PlacePoint p = {(over.left + over.right) / 2 - width / 2,
                  (over.top + over.bottom) / 2 - height / 2};
  // Width 1200 in a work area from 0 to 1000: x goes from -100 to -200, then to 0.
  if (p.x + width > workArea.right) p.x = workArea.right - width;
  if (p.y + height > workArea.bottom) p.y = workArea.bottom - height;
  if (p.x < workArea.left) p.x = workArea.left;
  if (p.y < workArea.top) p.y = workArea.top;
  return p;
}

}  // namespace winui
