#include "controls/window_effects.h"

namespace {

// A hidden window's controls get no mouse messages and keep their look. A hover or
// leave request one of them still has in force is withdrawn: a system that checks
// the cursor for it at the request's hover time (Wine does, until the cursor
// moves) would otherwise go on checking behind the page that follows.
void WithdrawMouseTracking(HWND window) {
  TRACKMOUSEEVENT query = {sizeof(query), TME_QUERY, nullptr, 0};
  if (!TrackMouseEvent(&query) || !query.hwndTrack) return;
  if (query.hwndTrack != window && !IsChild(window, query.hwndTrack)) return;
  query.cbSize = sizeof(query);
  const bool leaveRequested = (query.dwFlags & TME_LEAVE) != 0;
  query.dwFlags = (query.dwFlags & (TME_HOVER | TME_LEAVE)) | TME_CANCEL;
  TrackMouseEvent(&query);
  // The leave report that was asked for will not come now: a button clicked just
  // before its page faded out would keep its hover look until the cursor next
  // passes over it. It is told of the leave here instead.
  if (leaveRequested) SendMessageW(query.hwndTrack, WM_MOUSELEAVE, 0, 0);
}

}  // namespace

bool StartFade(HWND window, int& fadeStep, UINT_PTR timerId, UINT intervalMs) {
  fadeStep = 0;
  return SetTimer(window, timerId, intervalMs, nullptr) != 0;
}

bool FadeTimerTick(HWND window, int& fadeStep, UINT_PTR timerId, FadeCurve curve, FadeEnd end) {
  FadeTickResult tick = AdvanceFade(fadeStep, curve);
  SetLayeredWindowAttributes(window, 0, tick.alpha, LWA_ALPHA);
  if (!tick.finished) return false;
  switch (end) {
    case FadeEnd::kNone:
      break;
    case FadeEnd::kStopTimer:
      KillTimer(window, timerId);
      break;
    case FadeEnd::kHide:
      KillTimer(window, timerId);
      ShowWindow(window, SW_HIDE);
      WithdrawMouseTracking(window);
      break;
    case FadeEnd::kEndDialog:
      KillTimer(window, timerId);
      EndDialog(window, static_cast<INT_PTR>(timerId));
      break;
  }
  return true;
}

bool MakeLayered(HWND window) {
  LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (exStyle & WS_EX_LAYERED) return true;
  SetLastError(0);
  return SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED) != 0 ||
         GetLastError() == 0;
}

void StartWindowDrag(HWND window, LPARAM pressPosition) {
  PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, pressPosition);
}

bool SetPolygonRegion(HWND window, const POINT* points, int count, winui::Dpi dpi) {
  POINT scaled[kMaxRegionPoints];
  if (!points || count < 3 || count > kMaxRegionPoints) return false;
  for (int i = 0; i < count; ++i) scaled[i] = dpi.Point(points[i]);
  HRGN region = CreatePolygonRgn(scaled, count, WINDING);
  if (!region) return false;
  if (!SetWindowRgn(window, region, FALSE)) {
    DeleteObject(region);  // only a region the window took is the window's
    return false;
  }
  return true;
}
