// Windows of a class of their own (registered once per class, on first
// creation). The derived class is named as the template argument and provides
// the class name:
//
//   class TestWindow : public winui::WindowImpl<TestWindow> {
//    public:
//     static constexpr const wchar_t* kWindowClassName = L"DVTestWindow";
//     bool ProcessWindowMessage(...) override;
//   };
//
// Unhandled messages go to DefWindowProc.
#pragma once
#include <windows.h>

#include "winui/window_base.h"

namespace winui {

class WindowImplBase : public WindowBase {
 public:
  // Style 0 takes the traits of the window kind (kDefaultStyle).
  static constexpr DWORD kDefaultStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

 protected:
  HWND CreateWithClass(ATOM windowClass, HWND parent, const RECT& rect, const wchar_t* name,
                       DWORD style, DWORD exStyle, UINT_PTR idOrMenu, void* createParam);
  // Registers a window class with this library's window procedure; 0 on failure.
  static ATOM RegisterWindowClass(const wchar_t* className);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

template <typename T>
class WindowImpl : public WindowImplBase {
 public:
  HWND Create(HWND parent, const RECT& rect, const wchar_t* name = nullptr, DWORD style = 0,
              DWORD exStyle = 0, UINT_PTR idOrMenu = 0, void* createParam = nullptr) {
    // Function-local static: registered once per class, also with two UI threads.
    static const ATOM windowClass = RegisterWindowClass(T::kWindowClassName);
    return CreateWithClass(windowClass, parent, rect, name, style, exStyle, idOrMenu, createParam);
  }
};

}  // namespace winui
