// Filling a run's targetDir before the user or the worker sees it.
#pragma once
#include "engine/install_state.h"

// The manifest's template ("{PROGRAMFILES}/DroVan_Intl") in run.targetDir expanded.
void ResolveDefaultTargetDir(InstallState& run);
// The location an earlier install registered, when it may be installed into.
bool LoadPreviousInstallLocation(InstallState& run);
// The pages' judgement of run.targetDir (pathW, its UTF-16 form) before an
// install: true when it may be installed into; its folders above it are then made.
bool AcceptTargetDirPath(const InstallState& run, const wchar_t* pathW);
