#include "engine/worker.h"

#include <shlwapi.h>

#include <cstdio>
#include <cwchar>

#include "base/text.h"
#include "engine/file_ops.h"
#include "engine/install_dirs.h"
#include "engine/install_log.h"
#include "engine/install_state.h"
#include "engine/path_logic.h"
#include "engine/process.h"
#include "engine/previous_install.h"
#include "engine/registry.h"
#include "engine/shortcuts.h"
#include "engine/uninstall_data.h"
#include "manifest/manifest.h"

namespace {

// A payload or removal path that does not fit 259 bytes together with the
// target directory is skipped, never cut: a cut path would name another file.
void LogPathTooLong(const char* record) { InstallLog().Write(LogLine::kPathTooLong, record); }

bool BuildPath(PathW& out, const PathA& dir, const char* relative) {
  PathA narrow;
  if (!JoinPath(narrow, dir.c_str(), relative) || !GbkToWide(narrow.c_str(), out)) {
    LogPathTooLong(relative);
    return false;
  }
  return true;
}

// The directory holds an earlier install of this product: one of the files it
// leaves (the client, its uninstall data, its uninstallers old and new), or the
// registry names it as the product's location. Only then does the removal list
// run: in any other folder its "data/", "log/", "config/" are somebody else's.
bool HoldsPreviousInstall(const InstallDirs& dirs) {
  for (const char* const* name = kManifest.previousInstallMarkers; *name; ++name) {
    PathW path;
    if (BuildPath(path, dirs.slashed, *name) &&
        GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return true;
  }
  return IsRegisteredInstallDir(dirs.wide.c_str());
}

void ApplyRemovalList(const InstallDirs& dirs) {
  const size_t base = dirs.slashed.length();
  ListView list = View(kManifest.removalList);
  for (int i = 0; i < list.count; ++i) {
    const char* record = list.records[i];
    const char* relative = record[0] == '/' ? record + 1 : record;
    PathW path;
    if (!BuildPath(path, dirs.slashed, relative)) continue;
    // A folder on the way that is a link leads outside the install directory.
    if (CrossesLinkBelow(path.c_str(), base)) continue;
    size_t n = std::strlen(record);
    if (n > 0 && record[n - 1] == '/') {
      if (PathFileExistsW(path.c_str())) DeleteDirectoryTree(path.c_str());
    } else {
      DeleteEntry(path.c_str());
    }
  }
}

// The folder part of a payload path: everything before its last separator.
size_t FolderLength(const PathW& path) {
  size_t n = path.length();
  while (n > 0 && path[n - 1] != L'/' && path[n - 1] != L'\\') --n;
  return n;
}

// Which payload files could not be written, and why; told to install.log after
// the uninstall data step, which starts the log afresh.
struct PayloadReport {
  DWORD error[kPayloadCount];  // 0: written
  int failed;
};

constexpr DWORD kSkippedTooLong = ERROR_FILENAME_EXCED_RANGE;

void ExtractPayload(const InstallDirs& dirs, PayloadReport& report) {
  const size_t base = dirs.slashed.length();
  ListView list = View(kManifest.payloadList);
  report.failed = 0;
  // Consecutive payload files mostly share their folder: once its chain exists,
  // asking the file system again for every file only costs time.
  PathW chainDone;
  bool folderSafe = true;
  for (int i = 0; i < list.count; ++i) {
    report.error[i] = ERROR_SUCCESS;
    PathW path;
    if (!BuildPath(path, dirs.slashed, list.records[i])) {
      report.error[i] = kSkippedTooLong;
      ++report.failed;
      continue;
    }
    size_t folder = FolderLength(path);
    bool sameFolder = !chainDone.empty() && chainDone.length() == folder &&
                      std::wcsncmp(chainDone.c_str(), path.c_str(), folder) == 0;
    if (!sameFolder) {
      chainDone.clear();
      // A link standing where a payload folder belongs would send the files
      // elsewhere: it is removed and a real folder created in its place; one
      // that cannot be removed keeps the folder's files out.
      folderSafe = ReplaceLinksBelow(path.c_str(), base);
      if (folderSafe && CreateDirectoryChain(path.c_str()) && !chainDone.assign(path.c_str(), folder))
        chainDone.clear();
    }
    if (!folderSafe) {
      report.error[i] = ERROR_CANT_ACCESS_FILE;
      ++report.failed;
      continue;
    }
    if (!WriteResourceToFile(static_cast<WORD>(kPayloadFirstId + i), L"IDV", path.c_str())) {
      DWORD error = GetLastError();
      report.error[i] = error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
      ++report.failed;
    }
  }
}

void LogPayloadFailures(const InstallDirs& dirs, const PayloadReport& report) {
  if (report.failed == 0) return;
  InstallLog log;
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i < list.count; ++i) {
    if (report.error[i] == ERROR_SUCCESS) continue;
    PathA path;
    if (JoinPath(path, dirs.slashed.c_str(), list.records[i])) SlashesToBackslashes(path);
    log.Write(LogLine::kPayloadNotWritten, path.empty() ? list.records[i] : path.c_str(),
              static_cast<long>(report.error[i]));
  }
  log.Write(LogLine::kPayloadIncomplete, report.failed, static_cast<long>(list.count));
}

void RunEventCommands(const InstallDirs& dirs) {
  ListView list = MakerKeyExists() ? View(kManifest.reinstallCommands)
                                   : View(kManifest.firstInstallCommands);
  for (int i = 0; i < list.count; ++i) {
    PathA command;
    PathW commandW;
    if (!ComposeQuotedCommand(command, dirs.slashed.c_str(), 0, list.records[i]) ||
        !GbkToWide(command.c_str(), commandW)) {
      LogPathTooLong(list.records[i]);
      continue;
    }
    // Started like every other bounded child: new console, normal window, at
    // most 3000 ms of waiting; one that can't be started is skipped.
    RunProcessWaitW(commandW.c_str());
  }
}

void Finish(InstallOutcome outcome) {
  installState.outcome = outcome;
  installState.installDone.store(true, std::memory_order_release);
}

}  // namespace

DWORD WINAPI InstallWorker(LPVOID parameter) {
  const INT_PTR interactive = reinterpret_cast<INT_PTR>(parameter);

  // The directory is resolved and judged once, before any step: a drive root,
  // the Windows directory or a text that resolves to either is never installed
  // into, and nothing later moves the install elsewhere (the removal of a tree
  // changes the current directory).
  TrimTrailingBlanks(installState.targetDir);
  PathA full;
  InstallDirs dirs;
  if (ResolveInstallDir(installState.targetDir.c_str(), full) != InstallDirVerdict::kAllowed ||
      !MakeInstallDirs(full, dirs)) {
    Finish(InstallOutcome::kTargetRefused);
    return 0;
  }
  const bool previousInstall = HoldsPreviousInstall(dirs);

  RemovePreviousDesktopLinks(dirs);
  RemovePreviousUninstallEntries(dirs.wideAsGiven.c_str());
  if (previousInstall) ApplyRemovalList(dirs);
  Sleep(1000);
  static PayloadReport payload;  // one install per process; kept off the thread's stack
  ExtractPayload(dirs, payload);
  RunEventCommands(dirs);

  WriteUninstallData(dirs.wideAsGiven.c_str());
  LogPayloadFailures(dirs, payload);
  // Links and registration name a working install only: with files missing the
  // client may not start, and the caller learns it from the outcome.
  if (payload.failed == 0) {
    CreateStartMenuShortcuts(dirs);
    WriteRegistration(dirs);
    WriteSalesIdentifier(dirs.wideAsGiven.c_str());
    if (installState.silent) {
      CreateDesktopAndTaskbarShortcuts(dirs);
    } else if (installState.createShortcuts && interactive != 0) {
      CreateDesktopAndTaskbarShortcuts(dirs);
      RunIconAnimationTool(dirs);
    }
  }

  // The one write-back: the final form, which the client start reads.
  installState.targetDir.clear();
  if (!installState.targetDir.assign(dirs.backslashed)) installState.targetDir.clear();
  Finish(payload.failed == 0 ? InstallOutcome::kComplete : InstallOutcome::kPayloadIncomplete);
  return 0;
}

bool StartInstallWorker(INT_PTR interactive, HANDLE* thread) {
  if (thread) *thread = nullptr;
  HANDLE started = CreateThread(nullptr, 0, InstallWorker, reinterpret_cast<LPVOID>(interactive),
                                0, nullptr);
  if (!started) return false;
  // installDone stays the one answer; the handle only wakes a waiting caller early.
  if (thread)
    *thread = started;
  else
    CloseHandle(started);
  return true;
}
