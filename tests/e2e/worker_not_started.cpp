// Linked into a test build of the installer in place of the engine's own
// StartInstallWorker: no thread can be started, as when the process is out of
// memory or address space, so the run modes' answer to that can be driven.
#include "engine/worker.h"

bool StartInstallWorker(const InstallRequest&, InstallState&, HANDLE* thread) {
  if (thread) *thread = nullptr;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}
