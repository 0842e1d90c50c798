// Window-level effects of the borderless skinned windows: layered-window
// fades driven by timers, the caption-less drag, cut-corner regions.
//
// A fading window keeps `int fadeStep` and, per fade timer id, calls
//   StartFade(window, fadeStep, kFadeOutTimer, 1);        // to start
//   case WM_TIMER: FadeTimerTick(window, fadeStep, id, FadeCurve::kPageOut,
//                                FadeEnd::kHide);         // on every tick
// FadeTimerTick returns true on the tick that ends the fade, after the end
// action, so a window with an end action of its own passes FadeEnd::kNone
// and acts when it returns true. No effect ends the process: that is the
// windows' own decision.
#pragma once
#include <windows.h>

#include "generated/controls/skin_images.h"
#include "winui/dpi.h"

#include "controls/fade.h"

enum class FadeEnd {
  kNone,          // the caller acts (the timer keeps running until it does)
  kStopTimer,     // kill the timer
  kHide,          // kill the timer, hide the window
  kEndDialog,     // kill the timer, end the modal dialog with the timer id as result
};

// fadeStep = 0, then a timer without callback (ticks arrive as WM_TIMER).
bool StartFade(HWND window, int& fadeStep, UINT_PTR timerId, UINT intervalMs);

// One tick: opacity for the current step, step + 1, and after the 18th tick
// the end action. Returns true when the fade ended with this tick.
bool FadeTimerTick(HWND window, int& fadeStep, UINT_PTR timerId, FadeCurve curve, FadeEnd end);

// Adds WS_EX_LAYERED when it is missing. Until the first fade tick sets an
// opacity the window shows nothing.
bool MakeLayered(HWND window);

// The press is turned into a press on a caption: the system's move loop then
// moves the window with the mouse and consumes the release. Call from
// WM_LBUTTONDOWN and leave the message unhandled.
void StartWindowDrag(HWND window, LPARAM pressPosition);

// Polygon region in window coordinates at 96 DPI, set at dpi (each point
// scaled), WINDING fill, without redraw; the window owns it once set. At most
// kMaxRegionPoints points.
constexpr int kMaxRegionPoints = 16;
bool SetPolygonRegion(HWND window, const POINT* points, int count, winui::Dpi dpi);

// The regions of the message and quit dialogs (kDialogRegion) and of the finish
// window (kFinishRegion) come from the skin table, which the pictures are drawn
// to: generated/controls/skin_images.h.
