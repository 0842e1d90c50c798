// Starting the worker's thread, alone in its unit: a test build of the installer
// links its own StartInstallWorker in its place to show what the run modes do
// when no thread can be started.
#include "engine/worker.h"

bool StartInstallWorker(const InstallRequest& request, InstallState& run, HANDLE* thread) {
  if (thread) *thread = nullptr;
  static WorkerJob running;  // the worker reads it until it ends
  running.request = request;
  running.run = &run;
  HANDLE started = CreateThread(nullptr, 0, InstallWorker, &running, 0, nullptr);
  if (!started) return false;
  // installDone stays the one answer; the handle only wakes a waiting caller early.
  if (thread)
    *thread = started;
  else
    CloseHandle(started);
  return true;
}
