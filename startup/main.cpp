// Entry point: hardens the process, then hands it to the silent run or the wizard.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "base/exit_code.h"
#include "base/system_library.h"
#include "base/text.h"
#include "engine/package_check.h"
#include "startup/run_form.h"
#include "startup/silent_run.h"
#include "winui/dpi.h"
#include "winui/gdiplus_runtime.h"
#include "winui/window_module.h"
#include "wizard/run_wizard.h"

namespace {

// DLLs that are not always taken from System32 are loaded only from there: a
// planted copy next to the installer (a download folder) is never used.
void HardenDllSearch() {
  using SetDirsFn = BOOL(WINAPI*)(DWORD);
  // Looked up: Windows 7 has it only with its loader update.
  auto setDirs = GetProc<SetDirsFn>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

bool IsSilentSwitch(const wchar_t* arg) {
  return lstrcmpiW(arg, L"/verysilent") == 0 || lstrcmpiW(arg, L"/s") == 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int cmdShow) {
  // First of all: the check of the installer's own resources runs while the rest
  // starts, the reporter is waited for and the welcome window is read.
  StartPackageCheck();
  HardenDllSearch();
  GdiplusRuntime gdiplus;
  gdiplus.Startup();

  // The argument vector as the C runtime split the command line.
  int argc = __argc;
  wchar_t** argv = __wargv;
  RunForm form = SelectRunForm(argv ? argc : 0, argv && argc >= 2 && IsSilentSwitch(argv[1]));
  // A silent run returns its code; the wizard ends the process from its windows
  // (EndWizard) and returns only when it showed none of its own end.
  ExitCode exitCode = ExitCode::kEntryPoint;
  if (form != RunForm::kInteractive) {
    exitCode = RunSilent(form, argv);
  } else {
    winui::DeclareDpiAwareness();
    CoInitialize(nullptr);
    InitCommonControlsRuntime(ICC_BAR_CLASSES);
    winui::windowModule.Init(instance);
    exitCode = RunWizard(cmdLine, cmdShow);
    winui::windowModule.Term();
    CoUninitialize();
  }
  gdiplus.Shutdown();
  return ToInt(exitCode);
}
