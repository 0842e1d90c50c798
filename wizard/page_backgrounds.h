// The background pictures of the three 550 x 400 pages, composed once, on a
// page's first erase, onto the page's surface.
#pragma once
#include "controls/control_surface.h"
#include "winui/dpi.h"

// Welcome page: the page image, drawn with per-pixel alpha at full opacity.
// Each is composed at the page's DPI.
struct CFirstBkgnd {
  static void Compose(ControlSurface& surface, winui::Dpi dpi);
};

// Custom page: the page image, the frame round the path box and "安装到:".
struct CSecondBkgnd {
  static void Compose(ControlSurface& surface, winui::Dpi dpi);
};

// Progress page: the page image, the bar's frame and left cap, "%" and the
// line under the number.
struct CThirdBkgnd {
  static void Compose(ControlSurface& surface, winui::Dpi dpi);
};

// The 300 x 150 message and quit dialogs: sized, centred over their owner,
// cut corners; their picture starts with image 215.
// Both at the dialog's DPI.
void SetUpSmallDialog(HWND dialog, winui::Dpi dpi);
void ComposeSmallDialog(ControlSurface& surface, winui::Dpi dpi);
