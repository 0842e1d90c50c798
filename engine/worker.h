// The install, start to end: one request in, one result out.
#pragma once
#include <windows.h>

#include "engine/install_request.h"

// Every step of the install, on the calling thread.
InstallResult RunInstall(const InstallRequest& request);

// Thread procedure: runs the request it points to and publishes the result in
// InstallState (installDone last).
DWORD WINAPI InstallWorker(LPVOID request);

// Starts InstallWorker on a new thread with the default stack size, on a copy of
// request (one install per process). False when no thread could be started:
// nothing was installed and nothing will publish a result. With `thread` the
// caller receives the thread's handle (to wait for its end) and closes it;
// without, the handle is closed here. installDone stays the one answer.
[[nodiscard]] bool StartInstallWorker(const InstallRequest& request, HANDLE* thread = nullptr);
