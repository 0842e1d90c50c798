// Filling a run's targetDir before the user or the worker sees it.
#pragma once
#include "engine/install_state.h"

// The manifest's template ("{PROGRAMFILES}/DroVan_Intl") in run.targetDir expanded.
void ResolveDefaultTargetDir(InstallState& run);
// The location an earlier install registered, when it may be installed into.
bool LoadPreviousInstallLocation(InstallState& run);
// The pages' judgement of run.targetDir before an install: true when it may be
// installed into (characters no file name holds are the custom page's own check,
// with its own message). Nothing is created.
bool PageAcceptsTargetDir(const InstallState& run);
