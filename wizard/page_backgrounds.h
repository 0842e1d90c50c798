// The background painters of the three 550 x 400 pages: each builds its
// picture once, on first use, and copies it on every erase.
#pragma once
#include <windows.h>

#include "wizard/dialog_surface.h"

class PageBackground {
 public:
  virtual ~PageBackground() = default;
  // Builds the cache on first use, then copies it to (0, 0) of dc.
  void PaintBackground(HWND window, HDC dc);

 protected:
  virtual void Compose(DialogSurface& surface) = 0;

 private:
  DialogSurface cache_;
  bool built_ = false;
};

// Welcome page: the page image, drawn with per-pixel alpha at full opacity.
class CFirstBkgnd : public PageBackground {
 protected:
  void Compose(DialogSurface& surface) override;
};

// Custom page: the page image, the frame round the path box and "安装到:".
class CSecondBkgnd : public PageBackground {
 protected:
  void Compose(DialogSurface& surface) override;
};

// Progress page: the page image, the bar's frame and left cap, "%" and the
// line under the number.
class CThirdBkgnd : public PageBackground {
 protected:
  void Compose(DialogSurface& surface) override;
};
