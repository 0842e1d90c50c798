/*
 * Copies a piece of the page background and blends a picture, both to (0, 0) of the target; an
 * image that is null draws nothing.
 */
#include "controls/picture_sections.h"

#include "controls/skin.h"
#include "controls/skin_pictures.h"

void DrawBackgroundSection(HDC dc, int width, int height, int left, int top, UINT dpi) {
  winui::Image& background = SkinPicture(kPageBackgroundImage, PictureForm::kAsDecoded, dpi);
  if (!background.IsNull()) background.BitBlt(dc, 0, 0, width, height, left, top, SRCCOPY);
}

void BlendPictureClipped(winui::Image& picture, HDC dc, int width, int height) {
  if (picture.IsNull()) return;
  // The smaller size serves source and target alike, so nothing is stretched: a picture 300 wide
  // in a control 200 wide shows its left 200 columns.
  int w = width < picture.GetWidth() ? width : picture.GetWidth();
  int h = height < picture.GetHeight() ? height : picture.GetHeight();
  picture.AlphaBlend(dc, 0, 0, w, h, 0, 0, w, h, 255, AC_SRC_OVER);
}
