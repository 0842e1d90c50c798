/*
 * Creates the skin's fonts and draws its text and solid fills, putting back the font, alignment
 * and background colour it changed.
 */
#include "controls/skin.h"

#include "controls/png_resource.h"

HFONT CreateSkinFont(const wchar_t* face, int height, bool underline) {
  return CreateFontW(height, 0, 0, 0, 0, FALSE, underline ? TRUE : FALSE, FALSE, ANSI_CHARSET, 0,
                     0, 0, 0, face);
}

void DrawSkinText(HDC dc, int x, int y, const wchar_t* text, COLORREF colour,
                  const wchar_t* face, int height, bool underline, UINT align) {
  if (!dc || !text) return;
  HFONT font = CreateSkinFont(face, height, underline);
  // Without a font the text still appears, in whatever font dc holds.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  UINT oldAlign = SetTextAlign(dc, align);
  TextOutW(dc, x, y, text, lstrlenW(text));
  SetTextAlign(dc, oldAlign);
  // A font still selected can't be deleted, so the old one goes back first.
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  RECT area = {x, y, x + width, y + height};
  COLORREF old = SetBkColor(dc, colour);
  // With no characters, only the rectangle is painted, in the background colour.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  if (old != CLR_INVALID) SetBkColor(dc, old);
}

bool LoadSkinImage(winui::Image* image, WORD id) { return LoadPngResource(image, id, kPngType); }
