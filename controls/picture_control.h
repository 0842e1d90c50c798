// The picture controls (logo, banner, promotion picture, the progress bar's
// right end): a skin picture composed once onto the control's surface and
// copied on every paint. Created without SS_NOTIFY, so presses fall through to
// the page, which drags itself. They handle WM_PAINT only.
#pragma once
#include <windows.h>

#include "controls/accessible.h"
#include "controls/control_surface.h"
#include "winui/dpi.h"
#include "winui/static_control.h"

enum class PictureLook {
  // Premultiplied and blended onto the page background under the control;
  // copied opaque. A picture larger than the control is cut at the right and
  // bottom, a smaller one leaves the background showing.
  kOnPageBackground,
  // Blended as decoded onto white and copied through the white colour key:
  // the white, and everything the picture does not cover, leaves the page visible.
  kColourKeyed,
};

// The composing and painting both picture classes share.
void ComposePicture(HWND control, ControlSurface& surface, PictureLook look, int pictureId,
                    int width, int height, winui::Dpi dpi);
void PaintPicture(HWND control, const ControlSurface& surface, PictureLook look);

template <typename T, PictureLook kLook>
class PictureControl : public winui::StaticControlImpl<T> {
 public:
  // Rectangle in the parent's client coordinates, at the parent's DPI.
  HWND Create(HWND parent, const RECT& rect, const wchar_t* name, DWORD style, DWORD exStyle,
              int controlId, int pictureId, winui::Dpi dpi = winui::Dpi()) {
    pictureId_ = pictureId;
    dpi_ = dpi;
    width_ = rect.right - rect.left;
    height_ = rect.bottom - rect.top;
    HWND window = this->CreateControl(parent, rect, name, style, exStyle,
                                      static_cast<UINT>(controlId), nullptr);
    if (window) ComposePicture(window, surface_, kLook, pictureId_, width_, height_, dpi_);
    return window;
  }

  // The parent's DPI changed: the picture takes its new rectangle and is drawn again.
  void Rescale(const RECT& rect, winui::Dpi dpi) {
    dpi_ = dpi;
    width_ = rect.right - rect.left;
    height_ = rect.bottom - rect.top;
    winui::PlaceWithoutRedraw(this->hwnd_, rect);
    ComposePicture(this->hwnd_, surface_, kLook, pictureId_, width_, height_, dpi_);
    InvalidateRect(this->hwnd_, nullptr, TRUE);
  }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override {
    if (IsAccessibilityMessage(message))
      return AnswerAccessibility(window, message, wParam, lParam, result, [this](AccessibleFacts& f) {
        f.kind = ControlKind::kPicture;
        if (!f.name.assign(PictureWords(pictureId_))) f.name.clear();
      });
    if (message != WM_PAINT) return false;
    PaintPicture(window, surface_, kLook);
    result = 0;
    return true;
  }

 private:
  int pictureId_ = 0;
  int width_ = 0;
  int height_ = 0;
  winui::Dpi dpi_;
  ControlSurface surface_;
};
