#include "engine/steps/icon_tool.h"

#include <windows.h>

#include "base/fixed_str.h"
#include "base/text.h"
#include "engine/detect/machine_facts.h"
#include "engine/programs/held_file.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_log.h"
#include "manifest/manifest.h"

void RunIconAnimationTool(const InstallDirs& dirs, const MachineFacts& facts,
                          InstallDirectory& door) {
  const char* dir = dirs.backslashed.c_str();
  FixedStr<310> line32, line64;
  auto compose = [&](FixedStr<310>& line, const char* tool) {
    return line.append('"') && line.append(dir) && line.append('\\') && line.append(tool) &&
           line.append("\" -install_drovan_icon_animation ") &&
           line.append(kManifest.shortcutName);
  };
  bool ok32 = compose(line32, kManifest.iconToolFileName);
  bool ok64 = compose(line64, kManifest.iconTool64FileName);
  // The tool built for the system's word size runs: a 64-bit program runs only on
  // 64-bit Windows, a 32-bit one there under WoW64.
  const bool use64 = sizeof(void*) == 8 || facts.wow64;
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
