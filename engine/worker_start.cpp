// Starting the worker's thread, alone in its unit: a test build of the installer
// links its own StartInstallWorker in its place to show what the run modes do
// when no thread can be started.
#include "engine/worker.h"

bool StartInstallWorker(const InstallRequest& request) {
  static InstallRequest running;  // the worker reads it until it ends
  running = request;
  HANDLE thread = CreateThread(nullptr, 0, InstallWorker, &running, 0, nullptr);
  if (!thread) return false;
  // Nothing waits on the worker's handle; installDone is the only signal.
  CloseHandle(thread);
  return true;
}
