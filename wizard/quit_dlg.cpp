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

CQuitDlg::CQuitDlg() : SkinnedDialog(kTemplate, Drag::kBySurface) {
  // On the dialog's own picture: only the base fill under the buttons.
  const ControlRow rows[] = {
      ButtonRow(continueButton_, quit::kContinue, kClickableVisible, 1, true),
      ButtonRow(quitButton_, quit::kQuit, kClickableVisible, 1, true),
  };
  DeclareControls(rows);
}

void CQuitDlg::OnInitDialog() {
  SetUpSmallDialog(hwnd_, dpi());
  // The question is drawn on the picture: it is the dialog's name for a screen reader.
  SetWindowTextW(hwnd_, kQuestionText);
  CreateControls();
}

void CQuitDlg::OnDpiChanged() { SetPolygonRegion(hwnd_, kDialogRegion, 8, dpi()); }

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
