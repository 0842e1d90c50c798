// A picture shown through the white colour key (the right end of the progress bar).
#pragma once
#include "controls/picture_control.h"

class CNormalImage : public PictureControl<CNormalImage, PictureLook::kColourKeyed> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVNormalImage";
};
