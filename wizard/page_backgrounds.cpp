#include "wizard/page_backgrounds.h"

#include "controls/skin.h"
#include "controls/window_effects.h"
#include "wizard_layout.h"
#include "winui/center_window.h"

namespace {
using Blend = ControlSurface::Blend;

void PageBase(ControlSurface& surface) {
  surface.Fill(kSkinBase);
  surface.DrawImage(layout::image::kPageBackground, 0, 0, Blend::kAsDecoded);
}
}  // namespace

void CFirstBkgnd::Compose(ControlSurface& surface) { PageBase(surface); }

void CSecondBkgnd::Compose(ControlSurface& surface) {
  namespace custom = layout::custom;
  PageBase(surface);
  surface.DrawImage(custom::kPathFrame.image, custom::kPathFrame.rect.left,
                    custom::kPathFrame.rect.top, Blend::kPremultiplied);
  surface.DrawText(L"安装到:", custom::kInstallToLabel.rect.left, custom::kInstallToLabel.rect.top,
                   RGB(250, 250, 250), kFaceYaHei, -16);
}

void CThirdBkgnd::Compose(ControlSurface& surface) {
  namespace progress = layout::progress;
  PageBase(surface);
  surface.DrawImage(progress::kBarFrame.image, progress::kBarFrame.rect.left,
                    progress::kBarFrame.rect.top, Blend::kPremultiplied);
  surface.DrawImage(progress::kBarCapLeft.image, progress::kBarCapLeft.rect.left,
                    progress::kBarCapLeft.rect.top, Blend::kPremultiplied);
  surface.DrawText(L"%", progress::kPercentSign.rect.left, progress::kPercentSign.rect.top,
                   RGB(255, 255, 255), kFaceYaHei, -22);
  surface.DrawText(L"正在为您安装云梭加速器国际版，请稍等", progress::kCaption.rect.left,
                   progress::kCaption.rect.top, RGB(191, 191, 191), kFaceYaHei, -13);
}

void SetUpSmallDialog(HWND dialog) {
  MoveWindow(dialog, 0, 0, layout::size::kDialog.cx, layout::size::kDialog.cy, TRUE);
  winui::CenterWindow(dialog, nullptr);
  SetPolygonRegion(dialog, kDialogRegion, 8);
}

void ComposeSmallDialog(ControlSurface& surface) {
  surface.Fill(kSkinBase);
  SetBkMode(surface.dc(), TRANSPARENT);
  surface.DrawImage(layout::image::kDialogBackground, 0, 0, Blend::kAsDecoded);
}
