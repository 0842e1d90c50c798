// Exit codes of the installer. Callers (deployment tools, the product's own
// updater) rely on them: values are never renumbered, new ones only added.
#pragma once

enum class ExitCode : int {
  // An interactive run that ended in its own windows: the finish window after a
  // complete install, a confirmed quit, a running-client prompt answered "exit".
  kFinished = 0,
  // The entry point's return: a complete silent install, or an interactive run
  // whose wizard returned (second instance, no window).
  kEntryPoint = 1,
  // The running-client prompt declined on the custom page's Enter path.
  kDeclinedOnEnter = 1,
  // The target directory may not be installed into (silent: empty, blank, a
  // drive root, the Windows directory, a device name, too long, not code page
  // 936 text; either mode: refused by the install's own check before it wrote).
  // Nothing was reported, written or deleted.
  kTargetRefused = 2,
  // The install thread could not be started. Nothing was installed.
  kWorkerNotStarted = 3,
  // Either mode: the install is not whole. A payload file could not be written
  // or was not there as written at the end, or uninstall.dat could not be
  // written whole; install.log names each. Registration and links are written
  // for the files that are there (startup/run_outcomes.h has how each run ends).
  kPayloadIncomplete = 4,
  // The installer's own resources differ from the digest table the build put
  // beside them (a damaged download): nothing was deleted, written, registered or
  // started, not even the usage reporter; install.log names the first damaged
  // resource. Silent and interactive (after the wizard's message). Only a target
  // refused before the verdict was needed ends otherwise (2).
  kPackageDamaged = 5,
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }
