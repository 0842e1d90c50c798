#include "wizard/page_common.h"

#include "base/text.h"
#include "controls/skin.h"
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
  if (!GbkToWide(run.targetDir.c_str(), wide)) wide.clear();
  return wide;
}

HWND CreateButton(CPngButton& button, HWND parent, const layout::Place& place, DWORD style,
                  winui::Dpi dpi, int noBackground) {
  return button.Create(parent, dpi.Rect(place.rect), place.name, style, 0, place.id, place.image,
                       noBackground, dpi);
}

HWND CreateCheckBox(CCheckButton& box, HWND parent, const layout::Place& place, DWORD style,
                    const wchar_t* label, COLORREF colour, winui::Dpi dpi) {
  return box.Create(parent, dpi.Rect(place.rect), place.name, style, 0, place.id, label, colour,
                    dpi);
}

void PlaceSystemControl(HWND control, const layout::Place& place, winui::Dpi dpi) {
  winui::PlaceWithoutRedraw(control, dpi.Rect(place.rect));
}

void SizeWindow(HWND window, int x, int y, SIZE size, winui::Dpi dpi) {
  MoveWindow(window, x, y, dpi(size.cx), dpi(size.cy), TRUE);
}

void SetControlFont(HWND control, HFONT& held, const wchar_t* face, int height, winui::Dpi dpi) {
  if (!control) return;
  HFONT font = CreateSkinFont(face, dpi(height));
  if (!font) return;
  winui::KeepOwnControlFont(control);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (held) DeleteObject(held);  // no longer selected anywhere
  held = font;
}
