// Control windows built on the system "STATIC" class: each control class is a
// superclass of it, registered once, and every message the control's map does
// not handle goes to the static class's own window procedure (so, for
// example, a control without SS_NOTIFY stays transparent to the mouse). The
// controls' own base (controls/scaled_control.h) registers each class and
// creates its windows through this one.
#pragma once
#include <windows.h>

#include "winui/window_base.h"

namespace winui {

class StaticControlBase : public WindowBase {
 public:
  // The traits of every control: the style used when a creator passes 0.
  static constexpr DWORD kDefaultStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

 protected:
  HWND CreateWithClass(ATOM windowClass, HWND parent, const RECT& rect, const wchar_t* name,
                       DWORD style, DWORD exStyle, UINT id, void* createParam);
  // Registers `className` as a superclass of "STATIC"; 0 on failure.
  static ATOM RegisterSuperclass(const wchar_t* className);
  // Passes a message to the static class's window procedure.
  static LRESULT CallStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace winui
