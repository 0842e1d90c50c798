// A wizard window's controls, declared once: one row per control with its kind,
// its place in the layout (id, 96-DPI rectangle, picture, window name), its
// style, its text and what a screen reader is told about it. CreateControls
// creates the rows in their order at the window's DPI; PlaceControls puts every
// created row at its place at a new DPI (SkinnedDialog calls it on
// WM_DPICHANGED). A control shown only in one form of the window (the message
// dialog's two buttons or its one) is a row whose `present` is false in the
// other form: both loops pass over it.
#pragma once
#include <windows.h>

#include <cstddef>

#include "controls/alpha_image.h"
#include "controls/check_button.h"
#include "controls/normal_image.h"
#include "controls/percent_static.h"
#include "controls/png_button.h"
#include "controls/scaled_control.h"
#include "controls/text_button.h"
#include "winui/dpi.h"
#include "generated/wizard/wizard_layout.h"

enum class RowKind {
  kPicture,        // CAlphaImage
  kKeyedPicture,   // CNormalImage
  kButton,         // CPngButton
  kCheckBox,       // CCheckButton
  kLink,           // CTextButton
  kPercent,        // CPercentStatic
  kEdit,           // system EDIT (single line, scrolls sideways)
  kText,           // system STATIC (centred text)
};

struct ControlRow {
  RowKind kind;
  const layout::Place* place;
  DWORD style;
  // One of ours: the object the row creates. Null for a system control.
  ScaledControl* control;
  // A system control: where its handle is kept, and the font the window made
  // for it at its DPI (the face, its height at 96 DPI).
  HWND* handle;
  HFONT* font;
  const wchar_t* fontFace;
  int fontHeight;
  // The check box's label, or a system control's first text.
  const wchar_t* text;
  COLORREF colour;     // the check box label's colour
  int noBackground;    // a button: non-zero paints only the base fill under its picture
  // A system control's name for a screen reader (its label is drawn on the
  // window); null for none.
  const wchar_t* accessibleName;
  bool present;        // false: the window has no such control in this form
};

// The rows, made only through these, so that each kind holds its own control.
ControlRow PictureRow(CAlphaImage& picture, const layout::Place& place, DWORD style);
ControlRow KeyedPictureRow(CNormalImage& picture, const layout::Place& place, DWORD style);
ControlRow ButtonRow(CPngButton& button, const layout::Place& place, DWORD style,
                     int noBackground, bool present);
ControlRow CheckBoxRow(CCheckButton& box, const layout::Place& place, DWORD style,
                       const wchar_t* label, COLORREF colour);
ControlRow LinkRow(CTextButton& link, const layout::Place& place, DWORD style);
ControlRow PercentRow(CPercentStatic& percent, const layout::Place& place, DWORD style);
ControlRow EditRow(HWND& edit, const layout::Place& place, DWORD style, HFONT& font,
                   const wchar_t* face, int fontHeight, const wchar_t* accessibleName);
ControlRow TextRow(HWND& text, const layout::Place& place, DWORD style, const wchar_t* words,
                   HFONT& font, const wchar_t* face, int fontHeight);

// A window's table: its rows and how many.
struct ControlTable {
  const ControlRow* rows;
  size_t count;
  const ControlRow* begin() const { return rows; }
  const ControlRow* end() const { return rows + count; }
};

// The window handle a row's control has (null before it is created or when the
// row is not present).
HWND RowWindow(const ControlRow& row);
// Every present row created in order on parent at dpi.
void CreateControls(ControlTable table, HWND parent, winui::Dpi dpi);
// Every present row moved to its place at dpi and drawn for it (fonts made again).
void PlaceControls(ControlTable table, winui::Dpi dpi);
