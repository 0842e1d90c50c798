#include "startup/target_dir.h"

#include <windows.h>

#include "base/text.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_state.h"
#include "engine/install_dir/path_logic.h"
#include "engine/registry_read.h"
#include "manifest/manifest.h"

namespace {
// The variable's value as code page 936 text. Read in UTF-16 and converted
// strictly: the narrow function answers in the system's code page and puts "?"
// or a look-alike where a character does not fit. An empty value counts as
// unset; a value that is too long or not code page 936 text gives the fallback.
EnvLookupResult LookupEnvironment(const char* name, PathA& value, void*) {
  value.clear();
  PathW wideName, wide;
  if (!GbkToWide(name, wideName)) return EnvLookupResult::kTooLong;
  DWORD n = GetEnvironmentVariableW(wideName.c_str(), wide.data(),
                                    static_cast<DWORD>(PathW::kCapacity));
  if (n == 0) return EnvLookupResult::kUnset;
  if (n >= PathW::kCapacity) return EnvLookupResult::kTooLong;
  if (WideToGbk(wide.c_str(), value) != WideToGbkResult::kOk) {
    value.clear();
    return EnvLookupResult::kTooLong;
  }
  return EnvLookupResult::kOk;
}
}  // namespace

void ResolveDefaultTargetDir(InstallState& run) {
  PathA currentDir;
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(PathA::kCapacity), currentDir.data());
  bool haveCurrent = n > 0 && n < PathA::kCapacity;
  PathA dir = run.targetDir;
  ExpandTargetTemplate(dir, LookupEnvironment, nullptr, haveCurrent ? currentDir.c_str() : nullptr);
  ChooseTargetDir(run, dir);
}

bool LoadPreviousInstallLocation(InstallState& run) {
  RegistryKeyPath keyPath;
  // 260 bytes of data: at most 129 UTF-16 characters and the terminator.
  FixedWStr<131> data;
  if (!ProductUninstallKeyPath(keyPath) ||
      !ReadMachineString(keyPath.c_str(), L"InstallLocation", data, 260, ValueTypes::kAny))
    return false;
  // A location that is not code page 936 text, or that may not be installed
  // into (a drive root, the Windows directory), is not proposed: the default
  // stays.
  PathA converted;
  if (WideToGbk(data.c_str(), converted) != WideToGbkResult::kOk) return false;
  // Trail-byte aware: "E:\DV乗" keeps its last byte 0x5C.
  DropTrailingBackslash(converted);
  if (!JudgeTargetDir(converted.c_str()).allowed()) return false;
  ChooseTargetDir(run, converted);
  return true;
}

bool CustomPageAcceptsTargetDir(const InstallState& run) {
  if (run.targetDir[1] != ':' || run.targetDir[2] != '\\') return false;
  // Characters no file name holds are the page's own check, with its own
  // message; every other refusal is this one's.
  const InstallDirVerdict verdict = JudgeTargetDir(run.targetDir.c_str()).verdict;
  return verdict == InstallDirVerdict::kAllowed || verdict == InstallDirVerdict::kIllegalCharacter;
}
