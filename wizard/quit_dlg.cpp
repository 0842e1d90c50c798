#include "wizard/quit_dlg.h"

#include "controls/skin.h"
#include "controls/window_effects.h"
#include "manifest/manifest.h"
#include "startup/usage_event.h"
#include "wizard/page_backgrounds.h"
#include "wizard/page_common.h"
#include "generated/wizard/wizard_layout.h"

namespace {
constexpr WORD kTemplate = 100;
namespace quit = layout::quit;
constexpr wchar_t kQuestionText[] = L"您确定取消安装云梭国际版吗？";
}  // namespace

CQuitDlg::CQuitDlg() : SkinnedDialog(kTemplate, Drag::kBySurface) {}

void CQuitDlg::OnInitDialog() {
  const winui::Dpi dpi = this->dpi();
  SetUpSmallDialog(hwnd_, dpi);
  // The question is drawn on the picture: it is the dialog's name for a screen reader.
  SetWindowTextW(hwnd_, kQuestionText);
  CreateButton(continueButton_, hwnd_, quit::kContinue, kClickableVisible, dpi, 1);
  CreateButton(quitButton_, hwnd_, quit::kQuit, kClickableVisible, dpi, 1);
}

void CQuitDlg::OnDpiChanged() {
  const winui::Dpi dpi = this->dpi();
  SetPolygonRegion(hwnd_, kDialogRegion, 8, dpi);
  RescaleControl(continueButton_, quit::kContinue, dpi);
  RescaleControl(quitButton_, quit::kQuit, dpi);
}

void CQuitDlg::ComposeBackground(ControlSurface& surface) {
  const winui::Dpi dpi = this->dpi();
  ComposeSmallDialog(surface, dpi);
  surface.DrawText(kQuestionText, dpi(quit::kQuestion.rect.left), dpi(quit::kQuestion.rect.top),
                   RGB(255, 255, 255), kFaceYaHei, dpi(-14), TA_CENTER | TA_TOP);
}

void CQuitDlg::OnClick(int controlId) {
  if (controlId == quit::kContinue.id) {
    EndDialog(1);
  } else if (controlId == quit::kQuit.id) {
    // A damaged reporter is not run; the quit ends the run either way.
    (void)ReportUsageEvent(kManifest.cancelInstallEvent);
    EndDialog(2);
  }
}
