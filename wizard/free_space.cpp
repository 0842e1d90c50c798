/*
 * Asks Windows about a path's drive alone and converts the answer to megabytes.
 */
#include "wizard/free_space.h"

#include <windows.h>

#include "wizard/wizard_logic.h"

float GetFreeMegabytes(const wchar_t* path) {
  wchar_t drive[4] = {};  // "X:\\" and the terminator
  if (path && path[0]) {
    // "D:\Games" is queried as "D:", so the folder itself need not exist yet.
    drive[0] = path[0];
    drive[1] = path[1];
  }
  ULARGE_INTEGER available, total, totalFree;
  if (!GetDiskFreeSpaceExW(drive, &available, &total, &totalFree)) return 0;
  return FreeMegabytesFromBytes(totalFree.HighPart, totalFree.LowPart);
}
