// The install, start to end: one request in, one result out.
#pragma once
#include <windows.h>

#include "engine/install_request.h"
#include "engine/install_state.h"

// Every step of the install, on the calling thread.
InstallResult RunInstall(const InstallRequest& request);

// What the worker's thread is given: the request and the run's record it
// publishes its result in.
struct WorkerJob {
  InstallRequest request;
  InstallState* run;
};

// Thread procedure: runs the job it points to and publishes the result in the
// job's run (installDone last).
DWORD WINAPI InstallWorker(LPVOID job);

// Starts InstallWorker on a new thread with the default stack size, on a copy of
// request (one install per process), publishing into run. False when no thread
// could be started: nothing was installed and nothing will publish a result.
// With `thread` the caller receives the thread's handle (to wait for its end)
// and closes it; with null, the handle is closed here. installDone stays the one
// answer.
[[nodiscard]] bool StartInstallWorker(const InstallRequest& request, InstallState& run,
                                      HANDLE* thread);
