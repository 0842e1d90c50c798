// The installer proves its own resources before it changes anything: every byte it
// writes, runs or draws is read once from its own file and compared with the digest
// table the build put beside them (engine/digest_table.h). A damaged download never
// installs, and never touches an earlier install.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

enum class PackageState {
  kIntact,
  kDamaged,    // a resource's bytes, size or place differ from the table, or the
               // table itself is missing or damaged
  kReadError,  // a read of the installer's own file failed: not damage, yet nothing
               // may be installed from bytes that were not proven (the run stops as
               // for damage, exit 5, and says it could not read, not that it is damaged)
};

struct PackageVerdict {
  PackageState state;
  FixedStr<128> resource;  // the first damaged (or unread) resource, as install.log names it
  DWORD error;             // the Windows error of a read error
};

// Starts the whole check on a thread of its own; called first thing in the process,
// so that it runs while the reporter is waited for or the welcome window is read.
void StartPackageCheck();

// True once the whole check has a verdict (acquire): the wizard asks before its
// welcome window and waits only when install is pressed.
[[nodiscard]] bool IsPackageVerdictKnown();

// The whole check's verdict; waits for it when it is not known yet, and checks on
// the calling thread when no thread could be started.
[[nodiscard]] const PackageVerdict& AwaitPackageVerdict();

// Called as the run ends: a check still reading stops before its next read, and the
// call returns once it has (at most a few seconds; a verdict nobody needs any more).
// The process then never ends with a thread inside a read of its own file (the runs
// seen ending by SIGKILL under Wine on a loaded machine, instead of with their exit
// code, were refusals that ended within a second of the start, while the check read).
void StopPackageCheck();

// One resource alone, with the table it is listed in; synchronous. For the small
// resources that are used before the whole check may be done (the reporter).
[[nodiscard]] PackageVerdict CheckPackageResource(const wchar_t* type, WORD id);

// The one install.log line of a damaged package (started afresh, so the log holds
// this run's line only); written once per process, whoever refuses first.
void LogPackageDamage(const PackageVerdict& verdict);

// The parts a bench build replaces (engine/package_check_start.cpp): the thread's
// start and the judgement the verdict comes from.
DWORD WINAPI PackageCheckThread(LPVOID);
void JudgePackage(PackageVerdict& verdict);
void CheckWholePackage(PackageVerdict& verdict);
