// Starting the whole check and what it judges with, alone in their unit: a bench
// build of the installer links its own in their place to time a run without the
// check (the shipping installer always checks).
#include "engine/package_check.h"

void StartPackageCheck() {
  HANDLE thread = CreateThread(nullptr, 0, PackageCheckThread, nullptr, 0, nullptr);
  // Without a thread the first caller of AwaitPackageVerdict checks on its own.
  if (thread) CloseHandle(thread);
}

void JudgePackage(PackageVerdict& verdict) { CheckWholePackage(verdict); }
