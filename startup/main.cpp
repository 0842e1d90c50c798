// Entry point: chooses the silent forms or the interactive wizard.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "base/exit_code.h"
#include "base/system_library.h"
#include "base/text.h"
#include "engine/install_dirs.h"
#include "engine/path_logic.h"
#include "engine/install_state.h"
#include "engine/package_check.h"
#include "engine/process.h"
#include "engine/worker.h"
#include "manifest/manifest.h"
#include "winui/dpi.h"
#include "winui/gdiplus_runtime.h"
#include "startup/run_form.h"
#include "startup/target_dir.h"
#include "startup/usage_event.h"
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

// The silent target argument goes into targetDir only when it fits 259 bytes of
// code page 936, every character is representable, and the directory it names
// may be installed into; otherwise the run ends without reporting or installing
// anything (a cut or altered path would install elsewhere).
bool StoreTargetArgument(const wchar_t* arg) {
  PathA converted;
  if (WideToGbk(arg, converted) != WideToGbkResult::kOk) return false;
  QuestionMarksToSpaces(converted.data());
  TrimTrailingBlanks(converted);
  PathA full;
  if (ResolveInstallDir(converted.c_str(), full) != InstallDirVerdict::kAllowed) return false;
  ChooseTargetDir(converted);
  return true;
}

// installDone is tested before every wait, and no wait is longer than 1000 ms;
// the worker's thread handle ends a wait as soon as the worker has returned, so a
// silent run ends with its work instead of at the next whole second. A thread
// gone without setting installDone (or a handle that cannot be waited on) leaves
// the plain 1000 ms sleeps.
void WaitForWorker(HANDLE worker) {
  while (!IsInstallDone()) {
    if (worker && WaitForSingleObject(worker, 1000) == WAIT_TIMEOUT) continue;
    if (IsInstallDone()) break;
    worker = nullptr;
    Sleep(1000);
  }
}

ExitCode RunSilent(RunForm form, wchar_t** argv) {
  if (form == RunForm::kSD) {
    ResolveDefaultTargetDir();
    PathA full;
    if (ResolveInstallDir(installState.targetDir.c_str(), full) != InstallDirVerdict::kAllowed)
      return ExitCode::kTargetRefused;
  } else if (!StoreTargetArgument(argv[3])) {
    return ExitCode::kTargetRefused;
  }
  // A damaged reporter is not run (install.log has the line); the rest of the
  // package is judged by the check that started with the process.
  if (!ReportUsageEvent(kManifest.startInstallEvent)) return ExitCode::kPackageDamaged;
  installState.autorun = false;
  installState.silent = true;
  INT_PTR parameter = form == RunForm::kS6 ? ReadIntArgument(argv[5]) : 0;
  HANDLE worker = nullptr;
  if (!StartInstallWorker(RequestFromState(parameter), &worker)) {
    // A damaged package says so even when no install could have been started.
    const PackageVerdict& package = AwaitPackageVerdict();
    if (package.state == PackageState::kIntact) return ExitCode::kWorkerNotStarted;
    LogPackageDamage(package);
    return ExitCode::kPackageDamaged;
  }
  WaitForWorker(worker);
  CloseHandle(worker);
  switch (installState.outcome) {
    case InstallOutcome::kComplete: break;
    case InstallOutcome::kTargetRefused: return ExitCode::kTargetRefused;
    case InstallOutcome::kPayloadIncomplete: return ExitCode::kPayloadIncomplete;
    case InstallOutcome::kPackageDamaged: return ExitCode::kPackageDamaged;
  }
  bool launch = (form == RunForm::kS6 || form == RunForm::kS5) ? ReadIntArgument(argv[4]) == 1
                                                                : kManifest.launchAfterInstall;
  if (launch) LaunchInstalledProgram(installState.targetDir, L"drovan.exe");
  return ExitCode::kEntryPoint;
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
  ExitCode exitCode = ExitCode::kEntryPoint;
  if (form != RunForm::kInteractive) {
    exitCode = RunSilent(form, argv);
  } else {
    winui::DeclareDpiAwareness();
    CoInitialize(nullptr);
    InitCommonControlsRuntime(ICC_BAR_CLASSES);
    winui::windowModule.Init(instance);
    RunWizard(cmdLine, cmdShow);
    winui::windowModule.Term();
    CoUninitialize();
  }
  gdiplus.Shutdown();
  return ToInt(exitCode);
}
