// The click notification of every clickable control: the control posts
// WM_LBUTTONUP to its parent with wParam 0 and lParam = its control id, after
// it has updated and repainted itself, so the parent handles it once the
// control's own handler has returned.
//
// A release on the parent's own surface arrives at the same handler as
// WM_LBUTTONUP with the packed cursor position in lParam (and wParam 0 when no
// button or modifier key is held); the parent acts only on values equal to
// one of its control ids.
#pragma once
#include <windows.h>

inline void PostClickNotification(HWND control, int controlId) {
  PostMessageW(GetParent(control), WM_LBUTTONUP, 0, static_cast<LPARAM>(controlId));
}

// The value a parent compares with its control ids, or -1 for a release that
// carries key flags (never a notification).
inline LPARAM ClickedControlId(WPARAM wParam, LPARAM lParam) { return wParam == 0 ? lParam : -1; }
