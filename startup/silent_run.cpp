#include "startup/silent_run.h"

#include "base/text.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_state.h"
#include "engine/package_check.h"
#include "engine/install_dir/path_logic.h"
#include "engine/worker.h"
#include "manifest/manifest.h"
#include "startup/run.h"
#include "startup/target_dir.h"
#include "startup/usage_event.h"

namespace {

// The silent target argument goes into targetDir only when it fits 259 bytes of
// code page 936, every character is representable, and the directory it names
// may be installed into; otherwise the run ends without reporting or installing
// anything (a cut or altered path would install elsewhere).
bool StoreTargetArgument(InstallState& record, const wchar_t* arg) {
  PathA converted;
  if (WideToGbk(arg, converted) != WideToGbkResult::kOk) return false;
  QuestionMarksToSpaces(converted.data());
  TrimTrailingBlanks(converted);
  if (!JudgeTargetDir(converted.c_str()).allowed()) return false;
  ChooseTargetDir(record, converted);
  return true;
}

// installDone is tested before every wait, and no wait is longer than 1000 ms;
// the worker's thread handle ends a wait as soon as the worker has returned, so a
// silent run ends with its work instead of at the next whole second. A thread
// gone without setting installDone (or a handle that cannot be waited on) leaves
// the plain 1000 ms sleeps.
void WaitForWorker(const InstallState& record, HANDLE worker) {
  while (!IsInstallDone(record)) {
    if (worker && WaitForSingleObject(worker, 1000) == WAIT_TIMEOUT) continue;
    if (IsInstallDone(record)) break;
    worker = nullptr;
    Sleep(1000);
  }
}

}  // namespace

ExitCode RunSilent(RunForm form, wchar_t** argv) {
  // S5 and S6 choose by their LAUNCH argument, SD and S4 as the manifest says.
  const bool launch = (form == RunForm::kS6 || form == RunForm::kS5)
                          ? ReadIntArgument(argv[4]) == 1
                          : kManifest.launchAfterInstall;
  const Run run(RunMode::kSilent, launch ? ClientRequest::kAsked : ClientRequest::kNotAsked);
  // The worker writes its result into the record last of all, before this
  // function returns.
  InstallState record;
  ResetInstallState(record);
  if (form == RunForm::kSD) {
    ResolveDefaultTargetDir(record);
    if (!JudgeTargetDir(record.targetDir.c_str()).allowed())
      return run.End(RunOutcome::kTargetRefused);
  } else if (!StoreTargetArgument(record, argv[3])) {
    return run.End(RunOutcome::kTargetRefused);
  }
  // A damaged reporter is not run (install.log has the line); the rest of the
  // package is judged by the check that started with the process.
  if (!ReportUsageEvent(kManifest.startInstallEvent)) return run.End(RunOutcome::kPackageDamaged);
  record.autorun = false;
  record.silent = true;
  INT_PTR parameter = form == RunForm::kS6 ? ReadIntArgument(argv[5]) : 0;
  HANDLE worker = nullptr;
  if (!StartInstallWorker(RequestFromState(record, parameter), record, &worker)) {
    // A damaged package says so even when no install could have been started.
    const PackageVerdict& package = AwaitPackageVerdict();
    if (package.state == PackageState::kIntact) return run.End(RunOutcome::kWorkerNotStarted);
    LogPackageDamage(package);
    return run.End(RunOutcome::kPackageDamaged);
  }
  WaitForWorker(record, worker);
  CloseHandle(worker);
  return run.End(record);
}
