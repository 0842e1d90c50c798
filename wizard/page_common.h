// Small pieces every wizard window shares.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/check_button.h"
#include "controls/png_button.h"
#include "engine/install_state.h"
#include "winui/dpi.h"
#include "generated/wizard/wizard_layout.h"

// Big and small window icons from icon resource 128.
void SetWindowIcons(HWND window);
// The manifest's title string as the window title.
void SetManifestTitle(HWND window);
// The custom page's back notification: WM_SHOWWINDOW with this first parameter
// and the page's position in the second.
constexpr WPARAM WelcomeReturnMarker = 50000;

// The run's targetDir as UTF-16 (empty when it does not convert).
PathW TargetDirWide(const InstallState& run);

// Clickable controls are created with SS_NOTIFY; pictures without, so that a
// press on them reaches the page and drags it.
constexpr DWORD kClickableHidden = WS_CHILD | SS_NOTIFY;
constexpr DWORD kClickableVisible = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
constexpr DWORD kPictureHidden = WS_CHILD;
constexpr DWORD kPictureVisible = WS_CHILD | WS_VISIBLE;

// Controls created at their place of the layout at the window's DPI, with its
// window name, id and image.
HWND CreateButton(CPngButton& button, HWND parent, const layout::Place& place, DWORD style,
                  winui::Dpi dpi, int noBackground = 0);
HWND CreateCheckBox(CCheckButton& box, HWND parent, const layout::Place& place, DWORD style,
                    const wchar_t* label, COLORREF colour, winui::Dpi dpi);
template <typename Picture>
HWND CreatePicture(Picture& picture, HWND parent, const layout::Place& place, DWORD style,
                   winui::Dpi dpi) {
  return picture.Create(parent, dpi.Rect(place.rect), place.name, style, 0, place.id,
                        place.image, dpi);
}
// A control of ours moved to its place at a new DPI and drawn again for it.
template <typename Control>
void RescaleControl(Control& control, const layout::Place& place, winui::Dpi dpi) {
  control.Rescale(dpi.Rect(place.rect), dpi);
}
// A system control (the path box, the message text) moved to its place at dpi.
void PlaceSystemControl(HWND control, const layout::Place& place, winui::Dpi dpi);
// A window of the layout's size at dpi, at (x, y).
void SizeWindow(HWND window, int x, int y, SIZE size, winui::Dpi dpi);
// A font of the face and negative height at 96 DPI, made at dpi, for a system
// control: the control uses it from now on (and keeps it when the system's DPI
// handling would change it). `held` is the window's own font of the control:
// the one it replaces is deleted; when no new font can be made, the control
// keeps the one it has.
void SetControlFont(HWND control, HFONT& held, const wchar_t* face, int height, winui::Dpi dpi);
