#include "engine/worker.h"

#include <shlwapi.h>

#include <cstdio>
#include <cwchar>

#include "base/text.h"
#include "engine/file_ops.h"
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
void LogPathTooLong(const char* record) {
  FILE* log = OpenInstallLog(false);
  if (!log) return;
  std::fprintf(log, "path too long, skipped: %s\n", record);
  std::fclose(log);
}

bool BuildPath(PathW& out, const PathA& dir, const char* relative) {
  PathA narrow;
  if (!JoinPath(narrow, dir.c_str(), relative) || !GbkToWide(narrow.c_str(), out)) {
    LogPathTooLong(relative);
    return false;
  }
  return true;
}

void ApplyRemovalList(const PathA& dir) {
  ListView list = View(kManifest.removalList);
  for (int i = 0; i < list.count; ++i) {
    const char* record = list.records[i];
    const char* relative = record[0] == '/' ? record + 1 : record;
    PathW path;
    if (!BuildPath(path, dir, relative)) continue;
    size_t n = std::strlen(record);
    if (n > 0 && record[n - 1] == '/') {
      if (PathFileExistsW(path.c_str())) DeleteDirectoryTree(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  }
}

// The folder part of a payload path: everything before its last separator.
size_t FolderLength(const PathW& path) {
  size_t n = path.length();
  while (n > 0 && path[n - 1] != L'/' && path[n - 1] != L'\\') --n;
  return n;
}

void ExtractPayload(const PathA& dir) {
  ListView list = View(kManifest.payloadList);
  // Consecutive payload files mostly share their folder: once its chain exists,
  // asking the file system again for every file only costs time.
  PathW chainDone;
  for (int i = 0; i < list.count; ++i) {
    PathW path;
    if (!BuildPath(path, dir, list.records[i])) continue;
    size_t folder = FolderLength(path);
    bool sameFolder = !chainDone.empty() && chainDone.length() == folder &&
                      std::wcsncmp(chainDone.c_str(), path.c_str(), folder) == 0;
    if (!sameFolder) {
      chainDone.clear();
      if (CreateDirectoryChain(path.c_str())) chainDone.assign(path.c_str(), folder);
    }
    WriteResourceToFile(static_cast<WORD>(kPayloadFirstId + i), L"IDV", path.c_str());
  }
}

void RunEventCommands(const PathA& dir) {
  ListView list = MakerKeyExists() ? View(kManifest.reinstallCommands)
                                   : View(kManifest.firstInstallCommands);
  for (int i = 0; i < list.count; ++i) {
    PathA command;
    PathW commandW;
    if (!ComposeQuotedCommand(command, dir.c_str(), 0, list.records[i]) ||
        !GbkToWide(command.c_str(), commandW)) {
      LogPathTooLong(list.records[i]);
      continue;
    }
    // Started like every other bounded child: new console, normal window, at
    // most 3000 ms of waiting; one that can't be started is skipped.
    RunProcessWaitW(commandW.c_str());
  }
}

}  // namespace

DWORD WINAPI InstallWorker(LPVOID parameter) {
  const INT_PTR interactive = reinterpret_cast<INT_PTR>(parameter);
  PathA& dir = installState.targetDir;

  TrimTrailingBlanks(dir);
  RemovePreviousDesktopLinks();

  PathA backslashed;
  NormaliseToSlashes(dir, backslashed);
  if (dir.last() != '/') dir.append('/');
  PathW dirW;
  GbkToWide(backslashed.c_str(), dirW);
  RemovePreviousUninstallEntries(dirW.c_str());

  ApplyRemovalList(dir);
  Sleep(1000);
  if (dir.last() != '/') dir.append('/');
  ExtractPayload(dir);
  RunEventCommands(dir);

  SlashesToBackslashes(dir);
  DropTrailingBackslash(dir);

  WriteUninstallData(dirW.c_str());
  CreateStartMenuShortcuts();
  WriteRegistration();
  WriteSalesIdentifier(dirW.c_str());

  if (installState.silent) {
    CreateDesktopAndTaskbarShortcuts();
  } else if (installState.createShortcuts && interactive != 0) {
    CreateDesktopAndTaskbarShortcuts();
    RunIconAnimationTool();
  }

  installState.installDone.store(true, std::memory_order_release);
  return 0;
}

bool StartInstallWorker(INT_PTR interactive) {
  HANDLE thread = CreateThread(nullptr, 0, InstallWorker, reinterpret_cast<LPVOID>(interactive),
                               0, nullptr);
  if (!thread) return false;
  // Nothing waits on the worker's handle; installDone is the only signal.
  CloseHandle(thread);
  return true;
}
