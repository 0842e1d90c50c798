// Centring a window over a reference window or its monitor's work area.
#pragma once
#include <windows.h>

namespace winui {

// With no reference, a top-level window takes its owner and a child its parent.
// A top-level window is centred over the reference's window rectangle when the
// reference exists, is visible and is not minimised, otherwise over the work
// area of the monitor nearest to the reference (or to the window itself), and
// then kept inside that work area. A child is centred in its parent's client
// area. The window moves without resizing, activation or change of Z order.
bool CenterWindow(HWND window, HWND reference);

}  // namespace winui
