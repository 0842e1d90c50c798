// The skin's fixed colours, fonts, image ids and small GDI helpers shared by
// the controls and the windows built from them.
#pragma once
#include <windows.h>

#include "generated/controls/skin_images.h"
#include "winui/image.h"

// The colours come from the skin table (controls/skin.table), as the pictures'.
constexpr COLORREF kSkinBase = skin_colour::kBase;         // behind every image button
constexpr COLORREF kColourKey = skin_colour::kColourKey;  // never copied by keyed copies
constexpr COLORREF kSkinAccent = skin_colour::kAccent;
// The picture every page is painted with; each control sits on its section.
constexpr WORD kPageBackgroundImage = skin_image::kPageBackground;
constexpr wchar_t kPngType[] = L"PNG";
constexpr wchar_t kFaceYaHei[] = L"微软雅黑";
constexpr wchar_t kFaceSong[] = L"宋体";

// A font of the given face and negative height, every other parameter zero
// (ANSI_CHARSET, default width, weight, precision, quality and pitch).
HFONT CreateSkinFont(const wchar_t* face, int height, bool underline = false);

// Text on a surface: transparent background, the colour, a font of the face and
// negative height selected for the call, TextOutW at (x, y) with the given alignment.
void DrawSkinText(HDC dc, int x, int y, const wchar_t* text, COLORREF colour,
                  const wchar_t* face, int height, bool underline = false,
                  UINT align = TA_LEFT | TA_TOP);

// Fills the rectangle with one colour through an opaque ExtTextOut; the
// device context's background colour is restored.
void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour);

// Fills `image` from the executable's PNG resource (see png_resource.h).
bool LoadSkinImage(winui::Image* image, WORD id);
