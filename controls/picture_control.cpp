#include "controls/picture_control.h"

#include "controls/png_resource.h"
#include "controls/skin.h"

void ComposePicture(HWND control, ControlSurface& surface, PictureLook look, int pictureId,
                    int width, int height) {
  if (!surface.Create(control, width, height)) return;
  HDC dc = surface.dc();
  winui::Image picture;
  LoadPngResource(&picture, static_cast<WORD>(pictureId), kPngType);
  if (look == PictureLook::kOnPageBackground) {
    // The section under the control: its window rectangle in the parent's
    // client coordinates.
    RECT place;
    if (GetWindowRect(control, &place)) {
      POINT origin = {place.left, place.top};
      ScreenToClient(GetParent(control), &origin);
      DrawBackgroundSection(dc, width, height, origin.x, origin.y);
    }
    PremultiplyAlpha(&picture);
  } else {
    surface.Fill(kColourKey);
  }
  BlendPictureClipped(picture, dc, width, height);
}

void PaintPicture(HWND control, const ControlSurface& surface, PictureLook look) {
  surface.Paint(control, look == PictureLook::kOnPageBackground ? ControlSurface::Copy::kPlain
                                                                : ControlSurface::Copy::kKeyed);
}
