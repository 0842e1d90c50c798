// Test window for the skinned controls: every control on a page painted with
// the page background, a cut-corner dialog over a magenta backdrop and a small
// fading window. It writes what it observes (placement, notifications with the
// state of the notifying control at that moment, moves, fade ticks) to the log
// file named by its first argument; the driver (test_controls.py) moves the
// real mouse and reads the screen. Every control is also read as a screen
// reader reads it (AccessibleObjectFromWindow, in this process) and activated
// through its default action.
#include <windows.h>

#include "base/fixed_str.h"
#include "controls/alpha_image.h"
#include "controls/check_button.h"
#include "controls/click_notification.h"
#include "controls/normal_image.h"
#include "controls/percent_static.h"
#include "controls/png_button.h"
#include "controls/png_resource.h"
#include "controls/skin.h"
#include "controls/text_button.h"
#include "controls/window_effects.h"
#include "winui/dialog_impl.h"
#include "winui/message_loop.h"
#include "winui/window_impl.h"
#include "winui/window_module.h"
#include "wizard/message_box.h"
#include "generated/wizard/wizard_layout.h"
#include "tests/e2e/msaa_reader.h"

namespace {

constexpr DWORD kVisibleClickable = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
constexpr DWORD kVisiblePicture = WS_CHILD | WS_VISIBLE;

class Log {
 public:
  bool Open(const wchar_t* path) {
    file_ = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
  }
  Log& Text(const char* text) {
    fits_ = line_.append(text) && fits_;
    return *this;
  }
  Log& Number(long long value) {
    char digits[24];
    int n = 0;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude);
    if (value < 0) fits_ = line_.append('-') && fits_;
    while (n) fits_ = line_.append(digits[--n]) && fits_;
    return *this;
  }
  Log& Hex(unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 20; shift >= 0; shift -= 4)
      fits_ = line_.append(kDigits[(value >> shift) & 0xF]) && fits_;
    return *this;
  }
  // One line per write, so the driver never reads half a line.
  void End() {
    // A line that did not fit is replaced by a marker the driver fails on.
    if (!fits_ || !line_.append('\n')) {
      line_.clear();
      fits_ = line_.append("line too long\n");
    }
    fits_ = true;
    DWORD written = 0;
    if (file_ != INVALID_HANDLE_VALUE)
      WriteFile(file_, line_.c_str(), static_cast<DWORD>(line_.length()), &written, nullptr);
    line_.clear();
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  FixedStr<512> line_;
  bool fits_ = true;
};

Log logFile;

// "acc <id> <left>,<top> <reading>": the place in the page's client coordinates,
// then the reading a screen reader gets (tests/e2e/msaa_reader.h, the JSON
// uiprobe.exe writes for a control).
BOOL CALLBACK LogAccessible(HWND control, LPARAM page) {
  RECT r = {};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, reinterpret_cast<HWND>(page), reinterpret_cast<POINT*>(&r), 2);
  logFile.Text("acc ").Number(GetDlgCtrlID(control)).Text(" ").Number(r.left).Text(",")
      .Number(r.top).Text(" ").Text(AccessibleJson(control, OBJID_CLIENT).c_str());
  logFile.End();
  return TRUE;
}

// "do <id> hr=<hex>": a reader's activation of the control.
void DoDefaultAction(HWND control) {
  HRESULT hr = E_NOINTERFACE;
  AccessibleDoDefaultAction(control, &hr);
  logFile.Text("do ").Number(GetDlgCtrlID(control)).Text(" hr=")
      .Hex(static_cast<unsigned>(hr) & 0xFFFFFFu).End();
}

// "event state|value|description <id>": the changes announced to readers.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG,
                         DWORD, DWORD) {
  if (object != OBJID_CLIENT || !window) return;
  const char* what = event == EVENT_OBJECT_STATECHANGE ? "state"
                     : event == EVENT_OBJECT_VALUECHANGE ? "value"
                     : event == EVENT_OBJECT_DESCRIPTIONCHANGE ? "description" : nullptr;
  if (!what) return;
  logFile.Text("event ").Text(what).Text(" ").Number(GetDlgCtrlID(window)).End();
}

// The colour a window's own device context holds at (x, y), as 0xRRGGBB.
unsigned WindowPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  if (!dc) return 0xFFFFFFFF;
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

void LogRect(const char* name, HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  logFile.Text(name).Text(" ").Number(r.left).Text(" ").Number(r.top).Text(" ").Number(r.right)
      .Text(" ").Number(r.bottom);
  logFile.End();
}

class MagentaBackdrop : public winui::WindowImpl<MagentaBackdrop> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVTestBackdrop";
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM,
                            LRESULT& result) override {
    if (message != WM_ERASEBKGND) return false;
    RECT r;
    GetClientRect(window, &r);
    FillSolidRect(reinterpret_cast<HDC>(wParam), 0, 0, r.right, r.bottom, RGB(255, 0, 255));
    result = 1;
    return true;
  }
};

// The cut-corner 300 x 150 dialog, painted with image 215.
class RegionDialog : public winui::DialogImpl {
 public:
  RegionDialog() : DialogImpl(100) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM,
                            LRESULT& result) override {
    switch (message) {
      case WM_INITDIALOG:
        MoveWindow(window, 0, 0, 300, 150, TRUE);
        CenterWindow(GetParent(window));
        LogRect("region-centered", window);
        SetPolygonRegion(window, kDialogRegion, 8, winui::Dpi(kBaseDpi));
        result = TRUE;
        return true;
      case WM_ERASEBKGND: {
        winui::Image background;
        LoadSkinImage(&background, 215);
        if (!background.IsNull())
          background.BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, 300, 150, 0, 0);
        result = 1;
        return true;
      }
      default:
        return false;
    }
  }
};

// A modal dialog that ends itself once its modal loop runs: DoModal must hand
// back the EndDialog value, with the owner disabled only meanwhile.
class ModalProbe : public winui::DialogImpl {
 public:
  ModalProbe() : DialogImpl(100) {}
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) override {
    switch (message) {
      case WM_INITDIALOG:
        PostMessageW(window, WM_APP, 0, 0);
        result = TRUE;
        return true;
      case WM_APP:
        ownerEnabledInside = IsWindowEnabled(GetWindow(window, GW_OWNER)) ? 1 : 0;
        EndDialog(4242);
        return true;
      default:
        return false;
    }
  }
  int ownerEnabledInside = -1;
};

// A small layered window that runs the fades with real timers and logs the
// opacity each tick left on the window.
class FadeWindow : public winui::WindowImpl<FadeWindow> {
 public:
  static constexpr const wchar_t* kWindowClassName = L"DVTestFade";
  // The wizard's pages fade with timers 2012 and 2013 (wizard/skinned_dialog.h).
  static constexpr UINT_PTR kFadeInTimer = 2012;
  static constexpr UINT_PTR kFadeOutHideTimer = 2013;
  static constexpr UINT_PTR kSecondIn = 3012;
  static constexpr UINT_PTR kSecondOut = 3013;

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM,
                            LRESULT& result) override {
    switch (message) {
      case WM_ERASEBKGND: {
        FillSolidRect(reinterpret_cast<HDC>(wParam), 0, 0, 60, 40, kSkinAccent);
        result = 1;
        return true;
      }
      case WM_TIMER:
        OnTimer(window, wParam);
        result = 0;
        return true;
      default:
        return false;
    }
  }

  void Start() {
    MakeLayered(hwnd_);
    StartFade(hwnd_, fadeStep_, kFadeInTimer, 1);
  }

 private:
  void Tick(HWND window, UINT_PTR id, FadeCurve curve, FadeEnd end, const char* name) {
    bool done = FadeTimerTick(window, fadeStep_, id, curve, end);
    BYTE alpha = 0;
    DWORD flags = 0;
    GetLayeredWindowAttributes(window, nullptr, &alpha, &flags);
    logFile.Text("fade ").Text(name).Text(" alpha=").Number(alpha).Text(" done=").Number(done)
        .Text(" visible=").Number(IsWindowVisible(window) ? 1 : 0);
    logFile.End();
    if (!done) return;
    // The sequence: page fade in, then page fade out and hide, then two
    // overlapping fades sharing the step counter.
    if (id == kFadeInTimer) {
      StartFade(window, fadeStep_, kFadeOutHideTimer, 1);
    } else if (id == kFadeOutHideTimer) {
      ShowWindow(window, SW_SHOWNOACTIVATE);
      StartFade(window, fadeStep_, kSecondIn, 1);
      overlapPending_ = true;
    }
  }

  void OnTimer(HWND window, UINT_PTR id) {
    switch (id) {
      case kFadeInTimer:
        Tick(window, id, FadeCurve::kPageIn, FadeEnd::kStopTimer, "in");
        break;
      case kFadeOutHideTimer:
        Tick(window, id, FadeCurve::kPageOut, FadeEnd::kHide, "out");
        break;
      case kSecondIn:
        Tick(window, id, FadeCurve::kPageIn, FadeEnd::kStopTimer, "in2");
        // The second fade starts while the first one runs, resetting the counter.
        if (overlapPending_ && fadeStep_ == 6) {
          overlapPending_ = false;
          StartFade(window, fadeStep_, kSecondOut, 1);
        }
        break;
      case kSecondOut:
        Tick(window, id, FadeCurve::kPageOut, FadeEnd::kStopTimer, "out2");
        break;
      default:
        break;
    }
  }

  int fadeStep_ = 0;
  bool overlapPending_ = false;
};

class TestPage : public winui::DialogImpl, public winui::MessageFilter {
 public:
  TestPage() : DialogImpl(129) {}

  bool PreTranslateMessage(MSG* message) override {
    return IsDialogMessageW(hwnd_, message) != FALSE;
  }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT& result) override {
    switch (message) {
      case WM_INITDIALOG:
        OnInitDialog(window);
        result = TRUE;
        return true;
      case WM_ERASEBKGND: {
        winui::Image background;
        LoadSkinImage(&background, kPageBackgroundImage);
        if (!background.IsNull())
          background.BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, 550, 400, 0, 0);
        result = 1;
        return true;
      }
      case WM_LBUTTONDOWN:
        StartWindowDrag(window, lParam);
        return false;
      case WM_LBUTTONUP:
        OnButtonUp(wParam, lParam);
        result = 0;
        return true;
      case WM_EXITSIZEMOVE:
        LogRect("moved", window);
        return false;
      case WM_DESTROY:
        if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop())
          loop->RemoveMessageFilter(this);
        PostQuitMessage(0);
        return false;
      default:
        return false;
    }
  }

 private:
  void OnInitDialog(HWND window) {
    MoveWindow(window, 0, 0, 550, 400, TRUE);
    CenterWindow();
    if (winui::MessageLoop* loop = winui::windowModule.GetMessageLoop())
      loop->AddMessageFilter(this);

    // The welcome page's controls where the welcome page has them.
    namespace welcome = layout::welcome;
    // The controls test window stands at 96 DPI: rectangles as the layout gives them.
    const winui::Dpi at96(kBaseDpi);
    auto picture = [&](auto& control, const layout::Place& place) {
      control.Create(window, place.rect, at96, place.name, kVisiblePicture, 0, place.id,
                     place.image);
    };
    auto button = [&](CPngButton& control, const layout::Place& place) {
      control.Create(window, place.rect, at96, place.name, kVisibleClickable, 0, place.id,
                     place.image, 0);
    };
    picture(logo_, welcome::kLogo);
    picture(notice_, welcome::kNotice);
    button(quick_, welcome::kQuickInstall);
    button(minimise_, welcome::kMinimise);
    button(close_, welcome::kClose);
    check_.Create(window, welcome::kLicenceBox.rect, at96, welcome::kLicenceBox.name,
                  kVisibleClickable, 0, welcome::kLicenceBox.id, L"已阅读并同意",
                  RGB(191, 191, 191));
    protocol_.Create(window, welcome::kProtocol.rect, at96, welcome::kProtocol.name,
                     kVisibleClickable, 0, welcome::kProtocol.id, nullptr);
    // Created where the welcome page creates it, then moved as it moves it:
    // the background under the picture follows the button.
    button(change_, welcome::kChangePath);
    MoveWindow(change_, 380, 280, 73, 24, TRUE);
    // Picture ids without resource, across the footer's separator line.
    missing_.Create(window, {200, 346, 260, 366}, at96, L"PngButton", kVisibleClickable, 0, 2006,
                    203, 0);
    missingFill_.Create(window, {280, 346, 340, 366}, at96, L"PngButton", kVisibleClickable, 0,
                        2007, 203, 1);
    whiteLabel_.Create(window, {16, 300, 136, 317}, at96, L"quicklaunch", kVisibleClickable, 0,
                       2008, L"白色标签文字", RGB(255, 255, 255));
    nearWhiteLabel_.Create(window, {150, 300, 270, 317}, at96, L"autorun", kVisibleClickable, 0,
                           2009, L"近白标签文字", RGB(250, 250, 250));
    quit_.Create(window, {420, 250, 492, 276}, at96, L"quit", kVisibleClickable, 0, 2010, 216, 1);
    // A one-frame picture as a strip: its hover source lies outside the picture.
    oneFrame_.Create(window, {155, 150, 395, 176}, at96, L"PngButton", kVisibleClickable, 0, 2011,
                     227, 0);
    // Larger than its 5 x 13 picture: the white fill around it is keyed away.
    endCap_.Create(window, {450, 320, 462, 340}, at96, L"progress", kVisiblePicture, 0, 1000, 220);
    percentA_.Create(window, {25, 240, 82, 280}, at96, L"percentStatic", kVisiblePicture, 0, 0,
                     nullptr);
    percentA_.SetPercent(100);
    percentA_.SetPercent(5);
    percentB_.Create(window, {100, 240, 157, 280}, at96, L"percentStatic", kVisiblePicture, 0, 0,
                     nullptr);
    percentB_.SetPercent(42);
    // Created hidden: a reader hears it as invisible and cannot activate it.
    hidden_.Create(window, {300, 200, 372, 226}, at96, L"continue", WS_CHILD | SS_NOTIFY, 0, 2012,
                   217, 1);

    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    logFile.Text("workarea ").Number(work.left).Text(" ").Number(work.top).Text(" ")
        .Number(work.right).Text(" ").Number(work.bottom);
    logFile.End();
    LogRect("page", window);
  }

  void OnButtonUp(WPARAM wParam, LPARAM lParam) {
    LPARAM id = ClickedControlId(wParam, lParam);
    logFile.Text("up w=").Number(static_cast<long long>(wParam)).Text(" l=")
        .Number(static_cast<long long>(lParam));
    CPngButton* button = ButtonFor(id);
    if (button) {
      RECT r;
      GetClientRect(*button, &r);
      logFile.Text(" frame=").Number(button->frame()).Text(" pixel=")
          .Hex(WindowPixel(*button, 6, r.bottom / 2));
    }
    if (id == 2004)
      logFile.Text(" check=").Number(check_.checkState).Text(" accstate=")
          .Hex(static_cast<unsigned>(AccessibleState(check_)) & 0xFFFFFFu);
    bool again = id == 2004 && activateCheckAgain_;
    RECT page;
    GetWindowRect(hwnd_, &page);
    logFile.Text(" page=").Number(page.left).Text(",").Number(page.top);
    logFile.End();
    if (again) {
      activateCheckAgain_ = false;
      DoDefaultAction(check_);
    }
  }

  CPngButton* ButtonFor(LPARAM id) {
    CPngButton* buttons[] = {&quick_, &minimise_, &close_, &change_, &missing_,
                             &missingFill_, &quit_, &oneFrame_};
    for (CPngButton* b : buttons)
      if (GetDlgCtrlID(*b) == id) return b;
    return nullptr;
  }

  CAlphaImage logo_, notice_;
  CPngButton quick_, minimise_, close_, change_, missing_, missingFill_, quit_, oneFrame_, hidden_;

 public:
  // The page as a reader reads it, then a reader's activation of the check box,
  // the link, a picture and the hidden button. The clicks they post arrive once
  // the message loop runs; the check box is activated once more when its first
  // notification has come, so it ends ticked as created.
  void ReadAndActivate() {
    EnumChildWindows(hwnd_, LogAccessible, reinterpret_cast<LPARAM>(hwnd_));
    HWND order[] = {check_, protocol_, logo_, hidden_};
    for (HWND control : order) DoDefaultAction(control);
    activateCheckAgain_ = true;
  }

 private:
  CCheckButton check_, whiteLabel_, nearWhiteLabel_;
  CTextButton protocol_;
  CNormalImage endCap_;
  bool activateCheckAgain_ = false;
  CPercentStatic percentA_, percentB_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  if (__argc < 2 || !logFile.Open(__wargv[1])) return 2;
  CoInitialize(nullptr);
  winui::windowModule.Init(instance);
  // controls_test.exe LOG --message TEXT: the skinned message dialog with that
  // text, without owner (centred in the work area); the driver reads the screen.
  if (__argc >= 4 && lstrcmpW(__wargv[2], L"--message") == 0) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    logFile.Text("message workarea ").Number(work.left).Text(" ").Number(work.top).Text(" ")
        .Number(work.right).Text(" ").Number(work.bottom);
    logFile.End();
    int answer = ShowSkinnedMessage(__wargv[3], MB_OK, nullptr);
    logFile.Text("message answer=").Number(answer).End();
    return 0;
  }
  winui::MessageLoop loop;
  winui::windowModule.AddMessageLoop(&loop);
  HWINEVENTHOOK events = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_VALUECHANGE,
                                         nullptr, OnWinEvent, GetCurrentProcessId(), 0,
                                         WINEVENT_OUTOFCONTEXT);

  MagentaBackdrop backdrop;
  backdrop.Create(nullptr, {940, 60, 1280, 250}, L"backdrop", WS_POPUP | WS_VISIBLE, 0);

  TestPage page;
  if (!page.Create(nullptr)) return 3;
  ShowWindow(page, SW_SHOW);

  ModalProbe modal;
  INT_PTR modalResult = modal.DoModal(page);
  logFile.Text("modal result=").Number(modalResult).Text(" inside=")
      .Number(modal.ownerEnabledInside).Text(" after=").Number(IsWindowEnabled(page) ? 1 : 0)
      .Text(" window=").Number(modal.hwnd() ? 1 : 0);
  logFile.End();

  RegionDialog region;
  region.Create(page);
  SetWindowPos(region, HWND_TOP, 960, 80, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  LogRect("region", region);

  FadeWindow fade;
  fade.Create(nullptr, {1180, 900, 1240, 940}, L"fade", WS_POPUP | WS_VISIBLE,
              WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);

  page.ReadAndActivate();
  logFile.Text("ready").End();
  fade.Start();
  int code = loop.Run();
  if (events) UnhookWinEvent(events);
  winui::windowModule.RemoveMessageLoop();
  winui::windowModule.Term();
  CoUninitialize();
  return code;
}
