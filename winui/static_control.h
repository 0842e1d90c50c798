// Control windows built on the system "STATIC" class: each control class is a
// superclass of it, registered once, and every message the control's map does
// not handle goes to the static class's own window procedure (so, for
// example, a control without SS_NOTIFY stays transparent to the mouse).
//
//   class CPngButton : public winui::StaticControlImpl<CPngButton> {
//    public:
//     static constexpr const wchar_t* kWindowClassName = L"DVPngButton";
//     HWND Create(...) { return CreateControl(parent, rect, name, style, exStyle, id, nullptr); }
//   };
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

template <typename T>
class StaticControlImpl : public StaticControlBase {
 protected:
  HWND CreateControl(HWND parent, const RECT& rect, const wchar_t* name, DWORD style,
                     DWORD exStyle, UINT id, void* createParam) {
    // Function-local static: registered once per control class, also when two
    // UI threads create their first control at the same time.
    static const ATOM windowClass = RegisterSuperclass(T::kWindowClassName);
    return CreateWithClass(windowClass, parent, rect, name, style, exStyle, id, createParam);
  }
};

}  // namespace winui
