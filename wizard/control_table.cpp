/*
 * Turns declared rows into child windows and keeps them in step with the window's DPI. The row
 * makers fill a ControlRow, CreateControls passes the present ones to CreateRow, and PlaceControls
 * later moves and rescales the same rows. Our own controls are reached through their object, while
 * system controls have their handle and font written back through pointers, so the variables
 * behind those pointers must outlive the table.
 */
#include "wizard/control_table.h"

#include "controls/accessible.h"
#include "controls/skin.h"
#include "winui/window_module.h"

namespace {

// Zeroing the row leaves handle and font null; a non-null control is what marks the row as one of
// ours in RowWindow and PlaceControls.
ControlRow OwnRow(RowKind kind, ScaledControl& control, const layout::Place& place, DWORD style) {
  ControlRow row = {};
  row.kind = kind;
  // Only the address is kept, so the Place must live as long as the row.
  row.place = &place;
  row.style = style;
  row.control = &control;
  row.present = true;
  return row;
}

ControlRow SystemRow(RowKind kind, HWND& handle, const layout::Place& place, DWORD style,
                     HFONT& font, const wchar_t* face, int fontHeight) {
  // control stays null here, which sends RowWindow and PlaceControls to the handle instead.
  ControlRow row = {};
  row.kind = kind;
  row.place = &place;
  row.style = style;
  row.handle = &handle;
  row.font = &font;
  row.fontFace = face;
  row.fontHeight = fontHeight;
  row.present = true;
  return row;
}

// A font of the row's face and 96-DPI height, made at dpi, for its system
// control: the control uses it from now on (and keeps it when the system's DPI
// handling would change it). The one it replaces is deleted; when no new font
// can be made, the control keeps the one it has.
void SetRowFont(const ControlRow& row, winui::Dpi dpi) {
  HWND control = *row.handle;
  if (!control) return;
  // A 96-DPI height of -14 becomes -21 at 144 DPI; GDI reads a negative height as the character
  // height, without internal leading.
  HFONT font = CreateSkinFont(row.fontFace, dpi(row.fontHeight));
  if (!font) return;
  winui::KeepOwnControlFont(control);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  HFONT& held = *row.font;
  if (held) DeleteObject(held);  // no longer selected anywhere
  held = font;
}

HWND CreateSystemControl(const ControlRow& row, const wchar_t* className, HWND parent,
                         winui::Dpi dpi) {
  // Width and height come from the scaled rectangle's edges and are not scaled apart, so rounding
  // cannot shift the right or bottom edge.
  const RECT at = dpi.Rect(row.place->rect);
  return CreateWindowExW(0, className, row.text ? row.text : L"", row.style, at.left, at.top,
                         at.right - at.left, at.bottom - at.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.place->id)),
                         winui::windowModule.instance(), nullptr);
}

void CreateRow(const ControlRow& row, HWND parent, winui::Dpi dpi) {
  const layout::Place& place = *row.place;
  // The casts are unchecked and rely on the row makers pairing each kind with its class. Our own
  // controls return from their case; the two system kinds break out to get their font and name
  // below.
  switch (row.kind) {
    case RowKind::kPicture:
      static_cast<CAlphaImage*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, place.image);
      return;
    case RowKind::kKeyedPicture:
      static_cast<CNormalImage*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, place.image);
      return;
    case RowKind::kButton:
      static_cast<CPngButton*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, place.image,
                   row.noBackground);
      return;
    case RowKind::kCheckBox:
      static_cast<CCheckButton*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, row.text,
                   row.colour);
      return;
    case RowKind::kLink:
      static_cast<CTextButton*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, nullptr);
      return;
    case RowKind::kPercent:
      static_cast<CPercentStatic*>(row.control)
          ->Create(parent, place.rect, dpi, place.name, row.style, 0, place.id, nullptr);
      return;
    case RowKind::kEdit:
      *row.handle = CreateSystemControl(row, L"EDIT", parent, dpi);
      break;
    case RowKind::kText:
      *row.handle = CreateSystemControl(row, L"STATIC", parent, dpi);
      break;
  }
  // This is reached even when creation failed: the null handle makes SetRowFont return before it
  // makes a font.
  SetRowFont(row, dpi);
  // Should the name not take, a reader still hears the control, without it.
  if (row.accessibleName && *row.handle) (void)LabelSystemControl(*row.handle, row.accessibleName);
}

}  // namespace

ControlRow PictureRow(CAlphaImage& picture, const layout::Place& place, DWORD style) {
  return OwnRow(RowKind::kPicture, picture, place, style);
}

ControlRow KeyedPictureRow(CNormalImage& picture, const layout::Place& place, DWORD style) {
  return OwnRow(RowKind::kKeyedPicture, picture, place, style);
}

ControlRow ButtonRow(CPngButton& button, const layout::Place& place, DWORD style,
                     int noBackground, bool present) {
  ControlRow row = OwnRow(RowKind::kButton, button, place, style);
  row.noBackground = noBackground;
  row.present = present;
  return row;
}

ControlRow CheckBoxRow(CCheckButton& box, const layout::Place& place, DWORD style,
                       const wchar_t* label, COLORREF colour) {
  ControlRow row = OwnRow(RowKind::kCheckBox, box, place, style);
  row.text = label;
  row.colour = colour;
  return row;
}

ControlRow LinkRow(CTextButton& link, const layout::Place& place, DWORD style) {
  return OwnRow(RowKind::kLink, link, place, style);
}

ControlRow PercentRow(CPercentStatic& percent, const layout::Place& place, DWORD style) {
  return OwnRow(RowKind::kPercent, percent, place, style);
}

ControlRow EditRow(HWND& edit, const layout::Place& place, DWORD style, HFONT& font,
                   const wchar_t* face, int fontHeight, const wchar_t* accessibleName) {
  // text stays null, so CreateSystemControl starts the edit empty.
  ControlRow row = SystemRow(RowKind::kEdit, edit, place, style, font, face, fontHeight);
  row.accessibleName = accessibleName;
  return row;
}

ControlRow TextRow(HWND& text, const layout::Place& place, DWORD style, const wchar_t* words,
                   HFONT& font, const wchar_t* face, int fontHeight) {
  ControlRow row = SystemRow(RowKind::kText, text, place, style, font, face, fontHeight);
  // Only the pointer is kept: the words must stay valid until CreateControls has run.
  row.text = words;
  return row;
}

HWND RowWindow(const ControlRow& row) {
  if (!row.present) return nullptr;
  return row.control ? static_cast<HWND>(*row.control) : *row.handle;
}

// Creation order is also the sibling order that the dialog manager follows for Tab, so moving a
// row can change keyboard navigation.
void CreateControls(ControlTable table, HWND parent, winui::Dpi dpi) {
  for (const ControlRow& row : table)
    if (row.present) CreateRow(row, parent, dpi);
}

void PlaceControls(ControlTable table, winui::Dpi dpi) {
  for (const ControlRow& row : table) {
    if (!row.present) continue;
    // One of our own controls does its whole change in Rescale; the steps after it are for system
    // controls.
    if (row.control) {
      row.control->Rescale(dpi);
      continue;
    }
    // Moved without a redraw first, because WM_SETFONT in the next step asks for one, with the new
    // place and font together.
    winui::PlaceWithoutRedraw(*row.handle, dpi.Rect(row.place->rect));
    SetRowFont(row, dpi);
  }
}
