/*
 * Draws the fixed pictures behind the wizard's pages and small dialogs. Each is built from back to
 * front: the base colour, the page or dialog image, then any frames and labels, so a later call
 * covers an earlier one. Layout positions are scaled here, and DrawImage is handed the DPI value
 * as well.
 */
#include "wizard/page_backgrounds.h"

#include "controls/skin.h"
#include "controls/window_effects.h"
#include "generated/wizard/wizard_layout.h"
#include "winui/center_window.h"

namespace {
using Blend = ControlSurface::Blend;

void PageBase(ControlSurface& surface, winui::Dpi dpi) {
  surface.Fill(kSkinBase);
  surface.DrawImage(layout::image::kPageBackground, 0, 0, Blend::kAsDecoded, dpi.value());
}

// A picture of the layout at its place.
void DrawPlace(ControlSurface& surface, const layout::Place& place, Blend blend, winui::Dpi dpi) {
  surface.DrawImage(place.image, dpi(place.rect.left), dpi(place.rect.top), blend, dpi.value());
}

// Text at a place's top-left corner, in a font of the negative height at 96 DPI.
void DrawTextAt(ControlSurface& surface, const wchar_t* text, const layout::Place& place,
                COLORREF colour, int height, winui::Dpi dpi, UINT align = TA_LEFT | TA_TOP) {
  // The height scales like the position: -16 becomes -24 at 144 DPI. A negative height asks GDI
  // for character height, without the internal leading.
  surface.DrawText(text, dpi(place.rect.left), dpi(place.rect.top), colour, kFaceYaHei,
                   dpi(height), align);
}
}  // namespace

void CFirstBkgnd::Compose(ControlSurface& surface, winui::Dpi dpi) { PageBase(surface, dpi); }

void CSecondBkgnd::Compose(ControlSurface& surface, winui::Dpi dpi) {
  namespace custom = layout::custom;
  PageBase(surface, dpi);
  DrawPlace(surface, custom::kPathFrame, Blend::kPremultiplied, dpi);
  DrawTextAt(surface, L"安装到:", custom::kInstallToLabel, RGB(250, 250, 250), -16, dpi);
}

void CThirdBkgnd::Compose(ControlSurface& surface, winui::Dpi dpi) {
  namespace progress = layout::progress;
  PageBase(surface, dpi);
  DrawPlace(surface, progress::kBarFrame, Blend::kPremultiplied, dpi);
  DrawPlace(surface, progress::kBarCapLeft, Blend::kPremultiplied, dpi);
  DrawTextAt(surface, L"%", progress::kPercentSign, RGB(255, 255, 255), -22, dpi);
  DrawTextAt(surface, L"正在为您安装云梭加速器国际版，请稍等", progress::kCaption,
             RGB(191, 191, 191), -13, dpi);
}

void SetUpSmallDialog(HWND dialog, winui::Dpi dpi) {
  MoveWindow(dialog, 0, 0, dpi(layout::size::kDialog.cx), dpi(layout::size::kDialog.cy), TRUE);
  // Centring needs the final size, so it follows MoveWindow, whose (0, 0) is only provisional.
  winui::CenterWindow(dialog, nullptr);
  // A region is in window coordinates, so moving the dialog keeps it, but a new DPI needs it set
  // again, as CQuitDlg::OnDpiChanged does.
  SetPolygonRegion(dialog, kDialogRegion, 8, dpi);
}

void ComposeSmallDialog(ControlSurface& surface, winui::Dpi dpi) {
  surface.Fill(kSkinBase);
  // Text drawn later through this DC gets no filled box behind its glyphs.
  SetBkMode(surface.dc(), TRANSPARENT);
  surface.DrawImage(layout::image::kDialogBackground, 0, 0, Blend::kAsDecoded, dpi.value());
}
