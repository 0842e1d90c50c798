// GDI+ and the common controls, loaded at run time from the system directory
// (neither is always taken from System32, so neither is imported statically).
// GDI+ is used only through its flat API, resolved by name from the loaded module.
#pragma once
#include <windows.h>
#include <objidl.h>

#include <cstdint>

namespace winui {

struct GpBitmap;  // opaque GDI+ object

// The few GDI+ pixel formats and lock modes the image class deals with.
constexpr INT kPixelFormatIndexed = 0x00010000;
constexpr INT kPixelFormatAlpha = 0x00040000;
constexpr INT kPixelFormatPAlpha = 0x00080000;
constexpr INT kPixelFormat32bppARGB = 0x0026200A;
constexpr UINT kImageLockModeRead = 1;

struct GpRect {
  INT x, y, width, height;
};

struct GpBitmapData {
  UINT width;
  UINT height;
  INT stride;
  INT pixelFormat;
  void* scan0;
  UINT_PTR reserved;
};

// Status 0 is Ok for every call.
struct GdiplusFlatApi {
  INT(WINAPI* createBitmapFromStream)(IStream*, GpBitmap**);
  INT(WINAPI* disposeImage)(GpBitmap*);
  INT(WINAPI* getImageWidth)(GpBitmap*, UINT*);
  INT(WINAPI* getImageHeight)(GpBitmap*, UINT*);
  INT(WINAPI* getImagePixelFormat)(GpBitmap*, INT*);
  INT(WINAPI* bitmapLockBits)(GpBitmap*, const GpRect*, UINT, INT, GpBitmapData*);
  INT(WINAPI* bitmapUnlockBits)(GpBitmap*, GpBitmapData*);
};

// The resolved flat API with GDI+ started for the process (once, on first use,
// by whichever thread gets here first); null when gdiplus.dll or one of the
// functions is missing or the start fails.
const GdiplusFlatApi* GdiplusApi();

}  // namespace winui

// GDI+ started for the entry point's lifetime, independent of the start that
// the image class makes on first use (GDI+ counts its starts).
class GdiplusRuntime {
 public:
  bool Startup();  // version 1, no debug callback, background thread allowed
  void Shutdown();

 private:
  ULONG_PTR token_ = 0;
};

// Loads comctl32 (the version 6 assembly that the application manifest asks
// for) and calls InitCommonControlsEx with the given classes.
bool InitCommonControlsRuntime(DWORD icc);
