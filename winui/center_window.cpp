/*
 * Measures a window, chooses the area to centre it in, has CenteredOrigin compute the corner and
 * moves the window there. If its size, parent or monitor cannot be read, it returns false before
 * anything has moved.
 */
#include "winui/center_window.h"

#include "winui/center_rule.h"

namespace winui {
namespace {

PlaceRect ToPlace(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

bool CenterWindow(HWND window, HWND reference) {
  if (!window || !IsWindow(window)) return false;
  bool child = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
  if (!reference) reference = child ? GetParent(window) : GetWindow(window, GW_OWNER);

  RECT own;
  if (!GetWindowRect(window, &own)) return false;
  int width = own.right - own.left;
  int height = own.bottom - own.top;

  PlacePoint origin;
  if (child) {
    HWND parent = GetParent(window);
    RECT area;
    if (!parent || !GetClientRect(parent, &area)) return false;
    // A client rectangle starts at (0, 0), the origin SetWindowPos uses for a child, so no
    // conversion from screen coordinates is needed.
    PlaceRect client = ToPlace(area);
    origin = CenteredOrigin(width, height, nullptr, client);
  } else {
    HMONITOR monitor = MonitorFromWindow(reference ? reference : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return false;
    PlaceRect work = ToPlace(info.rcWork);
    RECT over = {};
    // GetWindowRect comes last and fills `over`; when any of these tests fails, the work area is
    // used instead.
    bool useReference = reference && IsWindowVisible(reference) && !IsIconic(reference) &&
                        GetWindowRect(reference, &over);
    PlaceRect overPlace = ToPlace(over);
    origin = CenteredOrigin(width, height, useReference ? &overPlace : nullptr, work);
  }
  return SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
}

}  // namespace winui
