// Small pieces every wizard window shares.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/check_button.h"
#include "controls/png_button.h"
#include "wizard_layout.h"

// Big and small window icons from icon resource 128.
void SetWindowIcons(HWND window);
// The manifest's title string as the window title.
void SetManifestTitle(HWND window);
// targetDir as UTF-16 (empty when it does not convert).
PathW TargetDirWide();

// Clickable controls are created with SS_NOTIFY; pictures without, so that a
// press on them reaches the page and drags it.
constexpr DWORD kClickableHidden = WS_CHILD | SS_NOTIFY;
constexpr DWORD kClickableVisible = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
constexpr DWORD kPictureHidden = WS_CHILD;
constexpr DWORD kPictureVisible = WS_CHILD | WS_VISIBLE;

// Controls created at their place of the layout, with its window name, id and image.
HWND CreateButton(CPngButton& button, HWND parent, const layout::Place& place, DWORD style,
                  int noBackground = 0);
HWND CreateCheckBox(CCheckButton& box, HWND parent, const layout::Place& place, DWORD style,
                    const wchar_t* label, COLORREF colour);
template <typename Picture>
HWND CreatePicture(Picture& picture, HWND parent, const layout::Place& place, DWORD style) {
  return picture.Create(parent, place.rect, place.name, style, 0, place.id, place.image);
}
