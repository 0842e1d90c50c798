#include "engine/install_dir/install_dirs.h"

#include <windows.h>

#include <cstring>

#include "base/text.h"
#include "engine/install_dir/final_path.h"
#include "manifest/manifest.h"

namespace {
size_t Longest(ListView list, size_t extra, size_t longest) {
  for (int i = 0; i < list.count; ++i) {
    size_t n = std::strlen(list.records[i]) + extra;
    if (n > longest) longest = n;
  }
  return longest;
}

// The longest text the install builds on the directory and its separator: a
// payload or removal path, or a command line (the quotes around its program
// count). A directory too long for it would lose those files or that command.
size_t LongestPathBelowDir() {
  size_t longest = Longest(View(kManifest.payloadList), 0, 0);
  longest = Longest(View(kManifest.removalList), 0, longest);
  longest = Longest(View(kManifest.firstInstallCommands), 2, longest);
  longest = Longest(View(kManifest.reinstallCommands), 2, longest);
  size_t quiet = std::strlen(kManifest.quietUninstallCommand) + 2;
  return quiet > longest ? quiet : longest;
}
// Resolves text against the current directory and judges the result. On
// kAllowed, full holds the full path (code page 936, "\" separators).
InstallDirVerdict ResolveInstallDir(const char* text, PathA& full) {
  full.clear();
  PathW wide;
  if (!text || !*text) return InstallDirVerdict::kEmpty;
  if (!GbkToWide(text, wide)) return InstallDirVerdict::kTooLong;
  // Resolves ".", "..", a relative path against the current directory, and the
  // trailing dots and blanks Windows drops from a name, as every later file
  // call would: the judgement is on the directory the install would really use.
  // API out-buffer, roomier than any answer kept: a result of 259 characters
  // must not be refused for the terminator's sake.
  wchar_t resolved[2 * PathW::kCapacity] = L"";
  DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(2 * PathW::kCapacity), resolved,
                             nullptr);
  if (n == 0) return InstallDirVerdict::kEmpty;
  if (n >= PathW::kCapacity) return InstallDirVerdict::kTooLong;
  switch (WideToGbk(resolved, full)) {
    case WideToGbkResult::kOk: break;
    case WideToGbkResult::kTooLong: return InstallDirVerdict::kTooLong;
    case WideToGbkResult::kUnrepresentable: full.clear(); return InstallDirVerdict::kNotRepresentable;
  }
  wchar_t windowsW[PathW::kCapacity] = L"";  // API out-buffer
  UINT w = GetSystemWindowsDirectoryW(windowsW, static_cast<UINT>(PathW::kCapacity));
  PathA windowsDir;
  if (w == 0 || w >= PathW::kCapacity || WideToGbk(windowsW, windowsDir) != WideToGbkResult::kOk)
    windowsDir.clear();
  InstallDirVerdict verdict =
      JudgeInstallDir(text, full.c_str(), windowsDir.c_str(), LongestPathBelowDir());
  if (verdict == InstallDirVerdict::kAllowed) verdict = JudgeWhereItLeads(resolved, windowsDir.c_str());
  if (verdict != InstallDirVerdict::kAllowed) full.clear();
  return verdict;
}

// The forms of an allowed full path. False when a form does not fit.
bool MakeInstallDirs(const PathA& full, InstallDirs& dirs) {
  dirs.slashed.clear();
  dirs.backslashed.clear();
  dirs.wide.clear();
  dirs.wideAsGiven.clear();
  if (!dirs.slashed.assign(full)) return false;
  PathA backslashed;
  NormaliseToSlashes(dirs.slashed, backslashed);
  if (!GbkToWide(backslashed.c_str(), dirs.wideAsGiven)) return false;
  if (!EndsWithSeparator(dirs.slashed.c_str()) && !dirs.slashed.append('/')) return false;
  if (!dirs.backslashed.assign(backslashed)) return false;
  DropTrailingBackslash(dirs.backslashed);
  return GbkToWide(dirs.backslashed.c_str(), dirs.wide);
}

}  // namespace

TargetDir JudgeTargetDir(const char* text) {
  TargetDir dir = {};
  dir.verdict = ResolveInstallDir(text, dir.full);
  if (dir.allowed() && !MakeInstallDirs(dir.full, dir.forms)) {
    dir.verdict = InstallDirVerdict::kTooLong;
    dir.full.clear();
    dir.forms = InstallDirs{};
  }
  return dir;
}
