// Filling a run's targetDir before the user or the worker sees it.
#pragma once
#include "engine/install_state.h"

// The manifest's template ("{PROGRAMFILES}/DroVan_Intl") in run.targetDir expanded.
void ResolveDefaultTargetDir(InstallState& run);
// The location an earlier install registered, when it may be installed into.
bool LoadPreviousInstallLocation(InstallState& run);
// The custom page's judgement of run.targetDir before an install: a typed path
// begins with a drive letter ("X:\") and may be installed into (characters no
// file name holds are the page's own check, with its own message). Nothing is
// created. The welcome window asks JudgeTargetDir alone: a location an earlier
// install registered on a share (\\server\share\DroVan) is installed into again.
bool CustomPageAcceptsTargetDir(const InstallState& run);
