#include "wizard/run_wizard.h"

#include <new>

#include "manifest/manifest.h"
#include "startup/target_dir.h"
#include "startup/usage_event.h"
#include "wizard/first_main_dlg.h"
#include "wizard/message_box.h"
#include "winui/message_loop.h"
#include "winui/window_module.h"

ExitCode RunWizard(LPWSTR, int nCmdShow) {
  // The run's record: every page and the worker are handed it. The process ends in
  // the wizard's windows (EndWizard) while this frame is alive, so it outlives them all.
  InstallState run;
  ResetInstallState(run);
  // Known already (a small installer, or a slow start): said before any window.
  EndIfPackageDamaged(nullptr, false);
  ResolveDefaultTargetDir(run);
  // The handle stays open for the life of the process: it is the guard.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"OnlyOne_BrightHollow");
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    ShowSkinnedMessage(L"云梭国际版安装程序已经在运行\n只能运行一个", MB_OK, GetActiveWindow());
    return ExitCode::kEntryPoint;
  }
  // A damaged reporter means a damaged installer: said now, nothing run.
  if (!ReportUsageEvent(kManifest.startInstallEvent)) EndIfPackageDamaged(nullptr, true);

  winui::MessageLoop loop;
  winui::windowModule.AddMessageLoop(&loop);
  auto* welcome = new (std::nothrow) FirstMainDlg(run);
  if (!welcome || !welcome->Create(nullptr)) {
    delete welcome;
    winui::windowModule.RemoveMessageLoop();
    return ExitCode::kEntryPoint;
  }
  ShowWindow(*welcome, nCmdShow);
  // The windows end the process (EndWizard); a loop that ends without them (its
  // value plays no part) returns as a run without its own end.
  loop.Run();
  winui::windowModule.RemoveMessageLoop();
  delete welcome;
  return ExitCode::kEntryPoint;
}
