// The base of every control of ours (picture buttons, check boxes, the link,
// the percentage, the pictures): a superclass of the system "STATIC" class that
// knows its place and size in the layout at 96 DPI and the DPI of the window it
// stands on. It is created at its 96-DPI rectangle scaled by that DPI; when the
// window's DPI changes, Rescale moves it to the same rectangle at the new DPI
// and has it draw its pictures and fonts again for it.
#pragma once
#include <windows.h>

#include "winui/dpi.h"
#include "winui/static_control.h"

class ScaledControl : public winui::StaticControlBase {
 public:
  // The window's DPI changed: the control takes its rectangle at dpi, draws
  // itself again for it and is painted with the window's next redraw.
  void Rescale(winui::Dpi dpi);

  winui::Dpi dpi() const { return dpi_; }

 protected:
  ScaledControl() = default;
  // The control's rectangle in its parent's client coordinates, at dpi().
  RECT Place() const { return dpi_.Rect(rect96_); }
  int width() const { return dpi_(rect96_.right - rect96_.left); }
  int height() const { return dpi_(rect96_.bottom - rect96_.top); }

  // rect96 in the parent's client coordinates at 96 DPI, created at dpi.
  HWND CreateScaled(ATOM windowClass, HWND parent, const RECT& rect96, winui::Dpi dpi,
                    const wchar_t* name, DWORD style, DWORD exStyle, UINT id, void* createParam);
  // What the control draws for its scale, made again after Rescale has moved
  // it (its window stands at Place()).
  virtual void DrawForScale() = 0;

 private:
  winui::Dpi dpi_{kBaseDpi};  // replaced by the creator's before the window exists
  RECT rect96_ = {};
};

// A control class T: its window class (T::kWindowClassName) registered once.
template <typename T>
class ScaledControlImpl : public ScaledControl {
 protected:
  HWND CreateControl(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name,
                     DWORD style, DWORD exStyle, UINT id, void* createParam) {
    // Function-local static: registered once per control class, also when two
    // UI threads create their first control at the same time.
    static const ATOM windowClass = RegisterSuperclass(T::kWindowClassName);
    return CreateScaled(windowClass, parent, rect96, dpi, name, style, exStyle, id, createParam);
  }
};
