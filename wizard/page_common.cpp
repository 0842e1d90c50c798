/*
 * Gives wizard windows their icons, title and size, and converts the manifest title and target
 * directory to UTF-16 for the Windows calls.
 */
#include "wizard/page_common.h"

#include "base/text.h"
#include "engine/install_state.h"
#include "manifest/manifest.h"
#include "winui/window_module.h"

void SetWindowIcons(HWND window) {
  HINSTANCE instance = winui::windowModule.instance();
  HANDLE big = LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                          GetSystemMetrics(SM_CYICON), 0);
  HANDLE small = LoadImageW(instance, MAKEINTRESOURCEW(128), IMAGE_ICON,
                            GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void SetManifestTitle(HWND window) {
  FixedWStr<600> title;
  GbkToWide(kManifest.titleString, title);
  SetWindowTextW(window, title.c_str());
}

PathW TargetDirWide(const InstallState& run) {
  PathW wide;
  // A failed conversion leaves nothing partial: the caller gets the whole path or an empty one.
  if (!GbkToWide(run.targetDir.c_str(), wide)) wide.clear();
  return wide;
}

void SizeWindow(HWND window, int x, int y, SIZE size, winui::Dpi dpi) {
  // x and y are device pixels and stay unscaled; a 550-wide page becomes 825 at 144 DPI.
  MoveWindow(window, x, y, dpi(size.cx), dpi(size.cy), TRUE);
}
