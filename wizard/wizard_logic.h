// Platform-free decisions of the wizard pages: the display path, the layout of
// the path text, the free-space figure, the custom page's character test, the
// back notification's position, and the progress page's animation.
#pragma once
#include <cstddef>
#include <cstdint>

// Removes the directory segment in front of the last one ("D:\a\b\c" becomes
// "D:\a\...\c"). Works on a 260-character buffer only; false (text unchanged)
// when the text can't be shortened any further or capacity is not 260.
bool ShortenDisplayPath(wchar_t* text, size_t capacity);

// The path text band, at most maxWidth wide, is centred in the left span
// pixels; the change-path button sits `gap` pixels (5 at 96 DPI) right of it.
// width is the measured text width.
int PathTextLeft(int width, int maxWidth, int span);
int ChangePathButtonX(int width, int maxWidth, int span, int gap = 5);

// Free space as the pages see it: high 32 bits x 4096 + low 32 bits / 2^20.
float FreeMegabytesFromBytes(uint32_t high, uint32_t low);

// How many characters of path name the folder whose volume the free space is
// asked of: the folder in front of the path's last part, with its "\" ("C:\"
// for "C:\DroVan", "\\server\share\" for "\\server\share\DroVan"; "C:\Games\" for
// "C:\Games\DroVan" asks the drive a linked Games folder leads to). The pages
// made that folder before they ask. A trailing separator is not a part; 0 when
// the path has no separator.
size_t FreeSpaceFolderLength(const wchar_t* path);

// True when a byte of the path from the fourth on is one of / * : ? | < > ".
// Second bytes of double-byte characters are not characters of their own and
// are skipped (0x7C, "|", is a valid second byte in code page 936).
bool HasIllegalPathCharacters(const char* path);

// The custom page tells the welcome window where it stood: x in the high and
// y in the low 16 bits of the second parameter. Both are signed: a page
// dragged above the screen's top or onto a monitor left of or above the
// primary one stands at negative coordinates.
intptr_t PackWindowPosition(int left, int top);
void UnpackWindowPosition(intptr_t packed, int* x, int* y);

// A left-button release that reached a wizard window as WM_LBUTTONUP.
struct ReleaseFacts {
  bool notification;    // wParam 0: a control's notification, or a release with no key held
  intptr_t value;       // lParam: a control id, or the packed position of a release on the window
  bool onWindowItself;  // the message's own position is the packed value: a release on the
                        // window's surface, not a control's notification
  int pressedControl;   // the control that got the last press on the window; 0 for none
  bool takesClicks;     // enabled, no other click's action running, not leaving
};

// The control a release clicks, or 0 when it clicks nothing: only the
// notification of the control that got the press (which it posts only for a
// release on itself) counts.
int ClickedControl(const ReleaseFacts& facts);

// The progress page's timed animation. Tick() advances one 30 ms step.
struct ProgressAnimation {
  double animX = 0;
  int animUnits = 0;
  int runnerFrame = 1;
  int runnerX = 31;
  int percent = 0;     // last value shown
  bool finished = false;

  struct Tick {
    bool setPercent;   // percent changed this tick (or must be shown again)
    int percent;
    bool finish;       // show the end cap, 100 %, stop the animation, fade out
  };
  Tick Step(bool installDone);
};
