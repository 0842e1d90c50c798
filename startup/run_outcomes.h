// How every run ends, silent or interactive: one table gives the exit code, the
// message the wizard shows before it ends, and whether the client may start.
// Platform-free; the run object (run.h) carries it out.
#pragma once
#include "base/exit_code.h"

enum class RunOutcome {
  kPackageDamaged,    // the installer's own resources differ from its digest table
  kTargetRefused,     // at a silent start, or by the worker's re-check before it wrote
  kWorkerNotStarted,  // the install thread could not be started
  kIncomplete,        // payload files or uninstall.dat missing at the install's end
  kTargetChanged,     // the directory changed under the install, which stopped
  kComplete,          // every payload file there as written, uninstall.dat whole
  kQuitConfirmed,     // the wizard's quit dialog answered yes
  kClientPromptExit,  // the running-client prompt answered "退出"
  kDeclinedOnEnter,   // the running-client prompt declined on the custom page's Enter path
};

// Which kind of run ends: a silent one (/s, /verysilent) or the wizard.
enum class RunMode { kSilent, kWizard };

// What the wizard tells the user before the run ends; a silent run shows nothing.
enum class RunMessage { kNone, kPackageDamaged, kTargetRefused, kWorkerNotStarted, kIncomplete };

struct RunEnd {
  ExitCode code;
  RunMessage message;
  // The client may be started when the run asked for it: only as the program this
  // run wrote and found unchanged at its end.
  bool clientMayStart;
  // The wizard's finish window comes before the end. Its picture says the install
  // is complete and the client starts: shown after a complete install only; after
  // its message an incomplete or stopped install ends at once.
  bool finishWindow;
};

// In this order of precedence, for both modes (a target refused before the
// package's verdict was needed stays 2):
//   outcome               silent   wizard                     client
//   package damaged       5        message, 5                 never
//   target refused        2        message, 2                 never
//   worker not started    3        message, 3                 never
//   incomplete            4        message, 4                 when confirmed and asked
//   target changed        4        message, 4                 never
//   complete              1        finish window, 0           when asked
//   quit, prompt "exit"   -        0                          never
//   declined on Enter     -        1                          never
// clientConfirmed: the install's result (the client is the program this run wrote).
RunEnd RunEndFor(RunOutcome outcome, RunMode mode, bool clientConfirmed);
