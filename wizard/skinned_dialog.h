// The base of every wizard window (welcome, custom and progress pages, finish
// window, message and quit dialogs): a borderless dialog painted from one
// picture, dragged by its surface, faded by timers, and told about clicks by
// control id.
//
// A window passes its template, whether it can be dragged, the interval of the
// fade in that every show starts (0: none) and its fade timers, and declares
// its controls once, in its constructor, as a table (wizard/control_table.h):
// its OnInitDialog creates them with CreateControls() and the base re-places
// them at a DPI change. Its own message map handles what is its own and chains
// to SkinnedDialog::ProcessWindowMessage last. The base handles:
//   WM_INITDIALOG   the window's DPI, then OnInitDialog(), result TRUE
//   WM_DPICHANGED   the new DPI and the suggested rectangle, every control of the
//                   table at its place at the new DPI, OnDpiChanged(), the
//                   picture drawn again at the new DPI; one redraw at the end
//   WM_ERASEBKGND   EraseBackground(): the picture ComposeBackground() drew once
//   WM_SHOWWINDOW   the fade in (timer kFadeInTimer); a shown window takes clicks again
//   WM_TIMER        a fade tick (the table), its end action, OnFadeEnd(); else OnTimer()
//   WM_LBUTTONDOWN  the drag; left unhandled
//   WM_LBUTTONUP    OnClick(id) for a click notification that passes the checks below
//
// A click counts only when the release is the notification of the control that
// got the last press on this window (a control posts it only for a release on
// itself; a release on the window's own surface, whose packed position may
// equal a control id, never counts), the window is enabled, no other click's
// action is running on it, and it is not leaving (a fade out has started).
// One press gives at most one action.
#pragma once
#include <windows.h>

#include <cstddef>

#include "controls/control_surface.h"
#include "controls/fade.h"
#include "wizard/control_table.h"
#include "winui/dialog_impl.h"
#include "winui/dpi.h"

// What the end of a fade does.
enum class FadeFinish {
  kStopTimer,   // kill the timer
  kHide,        // kill the timer, hide the window
  kEndDialog,   // kill the timer, end the modal dialog with the timer id as result
  kEndProcess,  // kill the timer, end the run as a confirmed quit (EndWizard)
  kOwn,         // the window acts in OnFadeEnd; the timer runs until it stops it
};

struct FadeTimer {
  UINT_PTR id;
  FadeCurve curve;
  FadeFinish finish;
};

// Fade timer ids of the pages and the finish window.
constexpr UINT_PTR kFadeOutEndDialogTimer = 2011;  // custom page: back
constexpr UINT_PTR kFadeInTimer = 2012;
constexpr UINT_PTR kFadeOutHideTimer = 2013;
constexpr UINT_PTR kFadeOutExitTimer = 2014;
constexpr UINT_PTR kFadeOutHideTimer2 = 100000;  // welcome page: change path

class SkinnedDialog : public winui::DialogImpl {
 public:
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override;

  // Ends the process. Only wWinMain and the wizard windows decide this; no control does.

 protected:
  enum class Drag { kNone, kBySurface };

  template <size_t N>
  SkinnedDialog(WORD templateId, Drag drag, UINT showFadeMs, const FadeTimer (&fades)[N])
      : SkinnedDialog(templateId, drag, showFadeMs, fades, N) {}
  SkinnedDialog(WORD templateId, Drag drag, UINT showFadeMs, const FadeTimer* fades,
                size_t fadeCount);
  // A window without fades (the message and quit dialogs).
  SkinnedDialog(WORD templateId, Drag drag) : SkinnedDialog(templateId, drag, 0, nullptr, 0) {}

  // The window's controls, in the order they are created. Called once, from the
  // constructor; a window has at most kMaxControls.
  static constexpr size_t kMaxControls = 12;
  template <size_t N>
  void DeclareControls(const ControlRow (&rows)[N]) {
    static_assert(N <= kMaxControls, "a window's table holds at most kMaxControls rows");
    for (size_t i = 0; i < N; ++i) controls_[i] = rows[i];
    controlCount_ = N;
  }
  ControlTable controls() const { return {controls_, controlCount_}; }
  // The table's controls created on the window at dpi(); OnInitDialog calls it.
  void CreateControls();

  virtual void OnInitDialog() = 0;
  // The window's DPI changed (it was moved to a monitor of another scale), it
  // has taken the suggested rectangle and its table's controls stand at their
  // places at dpi(): it does what else depends on the scale (its region, text it
  // measures, pictures it keeps).
  virtual void OnDpiChanged() {}
  // The window's DPI: every length of its layout is scaled with it. Read once
  // when the window is created and again on WM_DPICHANGED, and handed to the
  // window's controls; nothing else asks the system.
  const winui::Dpi& dpi() const { return dpi_; }
  // Draws the window's picture; called once, on the first erase, on a surface
  // of the window's client size.
  virtual void ComposeBackground(ControlSurface& surface) = 0;
  // Copies the picture to (0, 0) of dc; a window that draws on top of it
  // overrides this and calls it first.
  virtual void EraseBackground(HDC dc);
  virtual void OnClick(int controlId);
  virtual void OnFadeEnd(UINT_PTR timerId);
  virtual void OnTimer(UINT_PTR timerId);

  // fadeStep = 0 and the timer starts (ticks arrive as WM_TIMER). A fade out
  // makes the window leave: clicks do nothing until it is shown again.
  void StartFade(UINT_PTR timerId, UINT intervalMs = 1);
  // A fade stopped before its end (its window stays as the last tick left it).
  void CancelFade(UINT_PTR timerId);

  // Runs an action the user asked for by other means than a click (Enter, a
  // close request) under the same rule: only while the window takes input,
  // and no second action while it runs.
  template <typename Action>
  void RunAction(Action&& action) {
    if (!TakesInput()) return;
    busy_ = true;
    action();
    busy_ = false;
  }
  bool TakesInput() const;

  int fadeStep = 0;

 private:
  void OnButtonDown(LPARAM position);
  void OnButtonUp(WPARAM wParam, LPARAM lParam);
  const FadeTimer* FindFade(UINT_PTR timerId) const;
  void OnFadeTick(const FadeTimer& fade);
  int ControlAt(LPARAM clientPosition) const;
  bool ReleaseOnWindowItself(LPARAM lParam) const;
  void TakeDpi(WPARAM wParam, const RECT* suggested);

  winui::Dpi dpi_{kBaseDpi};  // replaced by the window's own on WM_INITDIALOG
  ControlRow controls_[kMaxControls] = {};
  size_t controlCount_ = 0;
  Drag drag_;
  UINT showFadeMs_;
  const FadeTimer* fades_;
  size_t fadeCount_;
  ControlSurface background_;
  bool backgroundBuilt_ = false;
  int pressedControl_ = 0;  // the control that got the last press; 0: none
  bool busy_ = false;       // a click's action is running (it may run modal loops)
  bool leaving_ = false;    // a fade out has started
};
