#include "wizard/free_space.h"

#include <windows.h>

#include "base/fixed_str.h"
#include "wizard/wizard_logic.h"

float GetFreeMegabytes(const wchar_t* path) {
  // The folder, not the path's first two characters: those name no volume for a
  // share ("\\"), and a folder linked to another drive lies on that drive.
  const size_t length = FreeSpaceFolderLength(path);
  PathW folder;
  if (length == 0 || !folder.assign(path, length)) return 0;
  ULARGE_INTEGER available, total, totalFree;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, &total, &totalFree)) return 0;
  return FreeMegabytesFromBytes(totalFree.HighPart, totalFree.LowPart);
}
