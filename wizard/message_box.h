// The skinned message box, for callers outside the wizard pages.
#pragma once
#include <windows.h>

// Shows text in the skinned message dialog owned by owner. kind 4 (MB_YESNO)
// gives two buttons (result 6 or 7); any other kind one button (result 6).
int ShowSkinnedMessage(const wchar_t* text, int kind, HWND owner);
