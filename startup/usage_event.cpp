#include "startup/usage_event.h"

#include <windows.h>

#include "base/text.h"
#include "engine/file_ops.h"
#include "engine/process.h"
#include "manifest/manifest.h"

void ReportUsageEvent(const char* eventText) {
  char tempDir[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(MAX_PATH, tempDir);
  if (n == 0 || n >= MAX_PATH) return;
  char copyPath[MAX_PATH + 1] = "";
  if (!GetTempFileNameA(tempDir, "Ver", 0, copyPath)) return;
  PathW copyPathW;
  if (GbkToWide(copyPath, copyPathW)) WriteResourceToFile(kReporterId, L"EXE", copyPathW.c_str());
  MoveFileExA(copyPath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // A temporary folder so long that the command line would not fit 259 bytes
  // reports nothing; the copy stays registered for deletion at restart.
  FixedStr<260> command;
  if (!command.append('"') || !command.append(copyPath) || !command.append("\" ") ||
      !command.append(eventText))
    return;
  RunProcessWaitA(command.c_str());
}
