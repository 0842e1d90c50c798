// The tests' one screen-reader reading of a window: its accessible object asked
// from the calling process (AccessibleObjectFromWindow), as a reader asks it.
// uiprobe.exe (the wizard tests, from another process) and the controls test
// program (in its own process) both read through it, so both write the same
// JSON for a control.
#pragma once
#include <windows.h>

#include <string>

// {"hr":0,"name":"...","role":<role>,"state":<state bits>,"action":"...",
//  "value":"...","description":"...","location":[left,top,right,bottom]}
// (texts in UTF-8, "" for none; role and state -1 when not answered as numbers;
// the location in screen coordinates), or {"hr":<failure>} when the window gives
// no object of that id.
std::string AccessibleJson(HWND window, LONG objectId);

// The state bits a reader reads now from the window's client object; -1 when
// there is no object.
long AccessibleState(HWND window);

// A reader's activation (accDoDefaultAction) of the window's client object.
// False when the window gives no object (result: E_NOINTERFACE); otherwise
// true, with the action's result.
bool AccessibleDoDefaultAction(HWND window, HRESULT* result);
