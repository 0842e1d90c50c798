// The skinned message box, for callers outside the wizard pages.
#pragma once
#include <windows.h>

// Shows text in the skinned message dialog owned by owner. kind 4 (MB_YESNO)
// gives two buttons (result 6 or 7); any other kind one button (result 6).
int ShowSkinnedMessage(const wchar_t* text, int kind, HWND owner);

// A damaged installer (engine/package_check.h) ends here, before anything is made or
// changed: the install.log line, the skinned message with one button, exit code 5.
// With wait false only a verdict already known counts (before the welcome window);
// with wait true it is waited for (install pressed), the calling thread's windows
// painting and answering meanwhile (no second action: the pages take none while
// one runs).
void EndIfPackageDamaged(HWND owner, bool wait);
