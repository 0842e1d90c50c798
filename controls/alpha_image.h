// A picture with alpha (logo, banner, promotion picture) blended once onto the
// page background under it.
#pragma once
#include "controls/picture_control.h"

class CAlphaImage : public PictureControl<CAlphaImage, PictureLook::kOnPageBackground> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVAlphaImage";
};
