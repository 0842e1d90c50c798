// Linked into a bench build of the installer in place of the engine's own start of
// the package check: the verdict is "intact" at once and nothing is read, so the
// benchmark can time a silent run with and without the check side by side. Never
// part of the shipping installer.
#include "engine/package_check.h"

void StartPackageCheck() {}

void JudgePackage(PackageVerdict& verdict) {
  verdict.state = PackageState::kIntact;
  verdict.resource.clear();
  verdict.error = 0;
}
