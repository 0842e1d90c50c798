// The picture controls (logo, banner, promotion picture, the progress bar's
// right end): a skin picture composed once onto the control's surface and
// copied on every paint. Created without SS_NOTIFY, so presses fall through to
// the page, which drags itself. They handle WM_PAINT only.
#pragma once
#include <windows.h>

#include "controls/accessible.h"
#include "controls/control_surface.h"
#include "controls/scaled_control.h"
#include "winui/dpi.h"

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
class PictureControl : public ScaledControlImpl<T> {
 public:
  // rect96 in the parent's client coordinates at 96 DPI, created at the parent's dpi.
  HWND Create(HWND parent, const RECT& rect96, winui::Dpi dpi, const wchar_t* name, DWORD style,
              DWORD exStyle, int controlId, int pictureId) {
    pictureId_ = pictureId;
    HWND window = this->CreateControl(parent, rect96, dpi, name, style, exStyle,
                                      static_cast<UINT>(controlId), nullptr);
    if (window) DrawForScale();
    return window;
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
  void DrawForScale() override {
    ComposePicture(this->hwnd_, surface_, kLook, pictureId_, this->width(), this->height(),
                   this->dpi());
  }

  int pictureId_ = 0;
  ControlSurface surface_;
};
