#include "engine/final_path.h"

#include <windows.h>

#include "base/text.h"
#include "engine/earlier_install.h"
#include "engine/file_ops.h"

namespace {

bool IsSeparatorW(wchar_t c) { return c == L'\\' || c == L'/'; }

// The length of the root of a full path: "C:\" or "\\server\share".
size_t RootLength(const wchar_t* path) {
  if (path[0] && path[1] == L':') return IsSeparatorW(path[2]) ? 3 : 2;
  if (!IsSeparatorW(path[0]) || !IsSeparatorW(path[1])) return 0;
  size_t i = 2, separators = 0;
  for (; path[i]; ++i)
    if (IsSeparatorW(path[i]) && ++separators == 2) break;
  return i;
}

}  // namespace

bool FinalPathOf(const wchar_t* path, PathW& real) {
  real.clear();
  PathW existing;
  if (!path || !existing.assign(path)) return false;
  const size_t root = RootLength(path);
  for (;;) {
    // Following every link: the answer is where a file call on the path lands.
    HANDLE handle = CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      bool ok = HandleFinalPath(handle, real);
      CloseHandle(handle);
      if (!ok) return false;
      break;
    }
    DWORD error = GetLastError();
    if (existing.length() <= root) {
      // Not even the drive or share exists: nothing leads anywhere else, the
      // text is all there is to judge.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
          error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME)
        return real.assign(path);
      return false;
    }
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    // One component less; "C:\" keeps its separator ("C:" alone names the
    // drive's current directory).
    size_t n = existing.length();
    while (n > root && !IsSeparatorW(existing[n - 1])) --n;
    existing.truncate(n > root ? n - 1 : root);
  }
  const wchar_t* tail = path + existing.length();
  while (IsSeparatorW(*tail)) ++tail;
  if (!*tail) return true;
  return (IsSeparatorW(real.last()) || real.append(L'\\')) && real.append(tail);
}

InstallDirVerdict JudgeWhereItLeads(const wchar_t* full, const char* windowsDir) {
  PathW real;
  // Where the path leads cannot be told: no install there.
  if (!FinalPathOf(full, real)) return InstallDirVerdict::kLinkElsewhere;
  PathA realNarrow;
  switch (WideToGbk(real.c_str(), realNarrow)) {
    case WideToGbkResult::kOk: break;
    case WideToGbkResult::kTooLong: return InstallDirVerdict::kTooLong;
    case WideToGbkResult::kUnrepresentable: return InstallDirVerdict::kNotRepresentable;
  }
  InstallDirVerdict verdict = JudgeInstallDir(realNarrow.c_str(), realNarrow.c_str(), windowsDir);
  if (verdict != InstallDirVerdict::kAllowed) return verdict;
  switch (InspectEntry(full)) {
    case EntryKind::kMissing:
    case EntryKind::kPlain: return InstallDirVerdict::kAllowed;
    case EntryKind::kLink:
    case EntryKind::kUnknown: break;
  }
  return HoldsEarlierInstall(real.c_str()) ? InstallDirVerdict::kAllowed
                                           : InstallDirVerdict::kLinkElsewhere;
}
