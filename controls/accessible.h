// What a screen reader learns of the skinned controls. Each control answers
// WM_GETOBJECT (OBJID_CLIENT) with an accessible object of its own; the object
// keeps only the control's window and asks the control for its facts on every
// call, so a reader always hears the state the control is in now, and an
// object a reader still holds after the control is gone answers
// CO_E_OBJNOTCONNECTED.
//
// A control's message map starts with
//   if (IsAccessibilityMessage(message))
//     return AnswerAccessibility(hwnd_, message, wParam, lParam, result, [&](AccessibleFacts& f) {...});
// and fills the facts it knows: its kind, the words it shows, for a check box
// whether it is ticked, for the percentage its value. Role, default action and
// the states every control shares (invisible, unavailable) come from here.
//
// The default action is the mouse's own path: the parent hears of a press on
// the control (WM_PARENTNOTIFY), the control gets a press and a release, and
// the release posts the click notification as a click does. Everything is
// posted, so a page whose click runs a modal dialog never holds up the reader.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

enum class ControlKind {
  kPictureButton,  // push button named by the words in its picture
  kCheckBox,       // check button named by its label
  kLink,           // link named by its text
  kPicture,        // graphic named by the words in its picture (none: unnamed)
  kPercent,        // progress bar whose value is the number shown
};

struct AccessibleFacts {
  ControlKind kind = ControlKind::kPicture;
  FixedWStr<128> name;
  FixedWStr<260> description;  // e.g. the install path the welcome window shows
  FixedWStr<16> value;         // e.g. "42%"
  bool checked = false;
};

// The words in a skin picture (a button's label, a logo's text), or "" for a
// picture without words. Picture-only buttons get the usual word for what they do.
const wchar_t* PictureWords(int pictureId);

// Sent to a control's parent: non-zero when the window takes no input now (a
// click's action runs, or it is leaving). A parent that does not know the
// message answers 0.
constexpr UINT kTakesNoInputQuery = WM_APP + 0x0A11;

// Sent to a control by its accessible object: lParam points at the facts to fill.
constexpr UINT kDescribeAccessible = WM_APP + 0x0A12;

inline bool IsAccessibilityMessage(UINT message) {
  return message == WM_GETOBJECT || message == kDescribeAccessible;
}

// The control's answer to WM_GETOBJECT for OBJID_CLIENT (0 for other objects:
// the system's own answer); for kDescribeAccessible, the facts. Returns true
// when the message was answered.
bool AnswerGetObject(HWND control, WPARAM wParam, LPARAM lParam, LRESULT& result);

template <typename Describe>
bool AnswerAccessibility(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                         LRESULT& result, Describe&& describe) {
  if (message == kDescribeAccessible) {
    if (lParam) describe(*reinterpret_cast<AccessibleFacts*>(lParam));
    result = 1;
    return true;
  }
  return AnswerGetObject(control, wParam, lParam, result);
}

// Changes a reader follows: a state (a check box ticked), the description (the
// path shown), the value (the percentage).
void AnnounceStateChange(HWND control);
void AnnounceDescriptionChange(HWND control);
void AnnounceValueChange(HWND control);

// Gives a control of the system (the path edit box) a name, while the system's
// own object answers everything else: its value, role, states and location.
bool LabelSystemControl(HWND control, const wchar_t* name);
