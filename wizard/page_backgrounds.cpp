#include "wizard/page_backgrounds.h"

#include "controls/skin.h"

void PageBackground::PaintBackground(HWND window, HDC dc) {
  if (!built_) {
    built_ = true;
    if (cache_.Create(window, 550, 400)) Compose(cache_);
  }
  cache_.CopyTo(dc);
}

void CFirstBkgnd::Compose(DialogSurface& surface) { surface.DrawImage(201, 0, 0, false); }

void CSecondBkgnd::Compose(DialogSurface& surface) {
  surface.DrawImage(201, 0, 0, false);
  surface.DrawImage(210, 110, 145, true);
  surface.DrawText(L"安装到:", 50, 150, RGB(250, 250, 250), kFaceYaHei, -16);
}

void CThirdBkgnd::Compose(DialogSurface& surface) {
  surface.DrawImage(201, 0, 0, false);
  surface.DrawImage(213, 25, 340, true);
  surface.DrawImage(218, 26, 341, true);
  surface.DrawText(L"%", 85, 275, RGB(255, 255, 255), kFaceYaHei, -22);
  surface.DrawText(L"正在为您安装云梭加速器国际版，请稍等", 25, 310, RGB(191, 191, 191),
                   kFaceYaHei, -13);
}
