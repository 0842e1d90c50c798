// Exit codes of the installer. Callers (deployment tools, the product's own
// updater) rely on them: values are never renumbered, new ones only added.
#pragma once

enum class ExitCode : int {
  // An interactive run that ended in its own windows: the finish window, a
  // confirmed quit, a running-client prompt answered "exit".
  kFinished = 0,
  // The entry point's return: a silent install that wrote every payload file,
  // or an interactive run whose wizard returned (second instance, no window).
  kEntryPoint = 1,
  // The running-client prompt declined on the custom page's Enter path.
  kDeclinedOnEnter = 1,
  // Silent: the target directory may not be installed into (empty, blank, a
  // drive root, the Windows directory, a device name, over 258 bytes, not code
  // page 936 text). Nothing was reported, written or deleted.
  kTargetRefused = 2,
  // Silent: the install thread could not be started. Nothing was installed.
  kWorkerNotStarted = 3,
  // Silent: some payload files could not be written (full drive, a locked or
  // read-only file, access denied; install.log names each), or uninstall.dat
  // could not be written whole. Neither the registration nor the links were
  // written.
  kPayloadIncomplete = 4,
  // The installer's own resources differ from the digest table the build put
  // beside them (a damaged download): nothing was deleted, written, registered or
  // started, not even the usage reporter; install.log names the first damaged
  // resource. Silent and interactive (after the wizard's message). Only a target
  // refused before the verdict was needed ends otherwise (2).
  kPackageDamaged = 5,
};

constexpr int ToInt(ExitCode code) { return static_cast<int>(code); }
