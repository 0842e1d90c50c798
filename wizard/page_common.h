// Small pieces every wizard window shares.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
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

// A window of the layout's size at dpi, at (x, y).
void SizeWindow(HWND window, int x, int y, SIZE size, winui::Dpi dpi);
