/*
 * Composes a picture onto a control's surface in one of two looks and later copies it to the
 * screen. Both functions must get the same look, since it decides the form of the picture, what
 * lies under it and whether the copy is plain or keyed.
 */
#include "controls/picture_control.h"

#include "controls/picture_sections.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/skin_pictures.h"

void ComposePicture(HWND control, ControlSurface& surface, PictureLook look, int pictureId,
                    int width, int height, winui::Dpi dpi) {
  if (!surface.Create(control, width, height)) return;
  HDC dc = surface.dc();
  const bool onPage = look == PictureLook::kOnPageBackground;
  winui::Image& picture = SkinPicture(
      static_cast<WORD>(pictureId), onPage ? PictureForm::kPremultiplied : PictureForm::kAsDecoded,
      dpi.value());
  if (onPage) {
    // The section under the control: its window rectangle in the parent's
    // client coordinates.
    RECT place;
    if (GetWindowRect(control, &place)) {
      POINT origin = {place.left, place.top};
      ScreenToClient(GetParent(control), &origin);
      DrawBackgroundSection(dc, width, height, origin.x, origin.y, dpi.value());
    }
  } else {
    // Laid down before the blend, because the keyed copy leaves out only pixels that are still
    // exactly this colour afterwards.
    surface.Fill(kColourKey);
  }
  BlendPictureClipped(picture, dc, width, height);
}

void PaintPicture(HWND control, const ControlSurface& surface, PictureLook look) {
  surface.Paint(control, look == PictureLook::kOnPageBackground ? ControlSurface::Copy::kPlain
                                                                : ControlSurface::Copy::kKeyed);
}
