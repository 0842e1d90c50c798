#include "engine/programs/process.h"

#include <windows.h>

#include "base/text.h"
#include "engine/programs/held_file.h"
#include "engine/install_log.h"
#include "engine/install_dir/path_logic.h"

void LaunchInstalledProgram(const PathA& installDir, const wchar_t* fileName) {
  // The separator test is trail-byte aware: "C:\Games\DV乗" ends in byte 0x5C
  // and still needs its "\"; a refused "\" starts nothing.
  PathA dir = installDir;
  if (dir.empty() || (!EndsWithSeparator(dir.c_str()) && !dir.append('\\'))) return;
  PathW path;
  if (!GbkToWide(dir.c_str(), path) || !path.append(fileName)) return;
  // Started elevated, so only as the bytes the install wrote, held from the
  // check until the process runs: the folder may be writable by anybody.
  PathA name;
  WORD id = 0;
  if (WideToGbk(fileName, name) != WideToGbkResult::kOk || !PayloadResourceId(name.c_str(), id) ||
      !RunWrittenProgram(path.c_str(), id, L"IDV", nullptr, 0))
    InstallLog().Write(LogLine::kNotAsWritten, path.c_str());
}
