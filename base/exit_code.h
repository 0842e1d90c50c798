// Exit codes of the installer process. A value, once given out, is never
// renumbered or reused for another meaning: scripts and the tests read them.
// Failure codes are added below the ones that exist.
#pragma once

enum class ExitCode : int {
  // wWinMain returns it in every run form, also when the wizard stopped early.
  kEntryPoint = 1,
  // The interactive run ended by a window: the finish window, a confirmed
  // quit, a declined running-client prompt.
  kFinished = 0,
  // The running-client prompt declined on the custom page's Enter path.
  kDeclinedOnEnter = 1,
};
