#include "engine/steps/icon_tool.h"

#include <windows.h>

#include "base/fixed_str.h"
#include "base/system_library.h"
#include "base/text.h"
#include "engine/programs/held_file.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_log.h"
#include "manifest/manifest.h"

namespace {

// The tool built for the system's word size runs: its 64-bit build on 64-bit Windows.
bool RunsOn64BitWindows() {
#ifdef _WIN64
  return true;  // a 64-bit program runs only on 64-bit Windows
#else
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up: kernel32 of the oldest systems lacks it.
  auto isWow64 = GetProc<IsWow64Fn>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

void RunIconAnimationTool(const InstallDirs& dirs, InstallDirectory& door) {
  const char* dir = dirs.backslashed.c_str();
  FixedStr<310> line32, line64;
  auto compose = [&](FixedStr<310>& line, const char* tool) {
    return line.append('"') && line.append(dir) && line.append('\\') && line.append(tool) &&
           line.append("\" -install_drovan_icon_animation ") &&
           line.append(kManifest.shortcutName);
  };
  bool ok32 = compose(line32, kManifest.iconToolFileName);
  bool ok64 = compose(line64, kManifest.iconTool64FileName);
  bool use64 = RunsOn64BitWindows();
  // A line that does not fit 310 bytes is not run.
  if (use64 ? !ok64 : !ok32) return;
  FixedWStr<310> wide;
  if (!GbkToWide((use64 ? line64 : line32).c_str(), wide)) return;
  // Only the payload's own program runs, held from the check to its start.
  const char* tool = use64 ? kManifest.iconTool64FileName : kManifest.iconToolFileName;
  PathW program, toolW;
  WORD id = 0;
  if (!PayloadResourceId(tool, id) || !GbkToWide(tool, toolW) || !program.assign(dirs.wide) ||
      !program.append(L'\\') || !program.append(toolW))
    return;
  if (!door.RunProgram(program, id, wide.c_str(), 3000, false))
    InstallLog().Write(LogLine::kNotAsWritten, program.c_str());
}
