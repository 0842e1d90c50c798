#include "engine/worker.h"

#include <shlwapi.h>

#include <cwchar>

#include "base/text.h"
#include "engine/detect/machine_facts.h"
#include "engine/earlier/cleanup.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/install_log.h"
#include "engine/install_state.h"
#include "engine/nt_calls.h"
#include "engine/package_check.h"
#include "engine/plan/install_plan.h"
#include "engine/payload/payload_source.h"
#include "engine/programs/held_file.h"
#include "engine/programs/process.h"
#include "engine/steps/icon_tool.h"
#include "engine/steps/registry.h"
#include "engine/steps/sales_id.h"
#include "engine/steps/shortcuts.h"
#include "engine/steps/uninstall_data.h"
#include "engine/install_dir/directory_pins.h"
#include "engine/install_dir/final_path.h"
#include "engine/install_dir/install_dirs.h"
#include "engine/install_dir/judged_dir.h"
#include "engine/install_dir/path_logic.h"
#include "manifest/manifest.h"

namespace {

// A payload or removal path that does not fit 259 bytes together with the
// target directory is skipped, never cut: a cut path would name another file.
// The line waits for the uninstall data step, which starts install.log afresh
// (install_log.h: the run's deferred lines).
void LogPathTooLong(const char* record) {
  DeferLogLine(DeferredGroup::kSkippedRecord, LogLine::kPathTooLong, record);
}

// The length, in UTF-16 units, of the directory's part of every path BuildPath
// makes (a double-byte character is two bytes of the narrow form but one unit).
size_t WideBaseLength(const InstallDirs& dirs) {
  PathW wide;
  return GbkToWide(dirs.slashed.c_str(), wide) ? wide.length() : dirs.wide.length() + 1;
}

bool BuildPath(PathW& out, const PathA& dir, const char* relative) {
  PathA narrow;
  if (!JoinPath(narrow, dir.c_str(), relative) || !GbkToWide(narrow.c_str(), out)) {
    LogPathTooLong(relative);
    return false;
  }
  return true;
}

void ApplyRemovalList(const InstallDirs& dirs, JudgedDir& judged) {
  const size_t base = WideBaseLength(dirs);
  ListView list = View(kManifest.removalList);
  for (int i = 0; i < list.count && judged.Still(); ++i) {
    const char* record = list.records[i];
    const char* relative = record[0] == '/' ? record + 1 : record;
    PathW path;
    if (!BuildPath(path, dirs.slashed, relative)) continue;
    size_t n = std::strlen(record);
    const bool tree = n > 0 && record[n - 1] == '/';
    // The entry's folders, from the held directory down, each opened below its
    // parent and found to be its own (a folder on the way that is a link leads
    // outside the install directory: nothing is deleted), then the entry below
    // its folder's handle, never by its path.
    size_t end = path.length();
    while (end > base && (path[end - 1] == L'/' || path[end - 1] == L'\\')) --end;
    size_t leaf = end;
    while (leaf > base && path[leaf - 1] != L'/' && path[leaf - 1] != L'\\') --leaf;
    PathW name;
    if (leaf >= end || !name.assign(path.c_str() + leaf, end - leaf)) continue;
    HANDLE folder = OpenFolderChain(judged.handle(), path.c_str(), base, leaf > base ? leaf - 1 : base,
                                    false, nullptr);
    if (folder == INVALID_HANDLE_VALUE) continue;
    // The directory can't be removed while it is the current one; the root of
    // drive C never lies inside a tree being removed.
    if (tree) SetCurrentDirectoryW(L"C:\\");
    DeleteBelow(folder, name.c_str(), tree, judged);
    CloseHandle(folder);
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
  FileIdentity written[kPayloadCount];  // what each written file was when it was closed
  bool gone[kPayloadCount];    // written, but no longer that file at the end
  bool created[kPayloadCount];  // written where nothing stood: this run may take it back
  int failed;
  int goneCount;
  long damagedFrame, frames;   // damagedFrame -1: no frame failed its check (PayloadSource::Finish)
};

constexpr DWORD kSkippedTooLong = ERROR_FILENAME_EXCED_RANGE;
constexpr DWORD kAllSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Folders this run made below the install directory (and the directory itself when
// it made it), each known by its identity, deepest last: what a run that stops
// takes back.
struct MadeFolders {
  static constexpr int kCapacity = 64;
  PathW path[kCapacity];
  FileIdentity identity[kCapacity];
  int count;
};

// The folders of path[0, end) that end after `start` and do not exist yet.
int MissingFolders(const PathW& path, size_t start, size_t end, PathW (&out)[16]) {
  int n = 0;
  for (size_t k = start; k <= end && n < 16; ++k) {
    if (k < end && path[k] != L'/' && path[k] != L'\\') continue;
    if (k == 0 || path[k - 1] == L'/' || path[k - 1] == L'\\' || path[k - 1] == L':') continue;
    PathW prefix;
    if (!prefix.assign(path.c_str(), k)) break;
    if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() != ERROR_ACCESS_DENIED && out[n].assign(prefix))
      ++n;
  }
  return n;
}

// Records the folders made since MissingFolders named them, as they are now.
void RecordMade(MadeFolders& made, const PathW (&missing)[16], int count) {
  for (int i = 0; i < count && made.count < MadeFolders::kCapacity; ++i) {
    HANDLE folder = fileio::Open(missing[i].c_str(), FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (folder == INVALID_HANDLE_VALUE) continue;
    if (IsEntryItself(folder, missing[i].c_str()) &&
        IdentifyFile(folder, made.identity[made.count]) && made.path[made.count].assign(missing[i]))
      ++made.count;
    CloseHandle(folder);
  }
}

// The folder of a payload file (path[base, folderEnd), its folders below the
// install directory), opened below the held directory one folder at a time, each
// found to be its parent's own entry and not a link: the file is then made in it
// whatever the folders' names lead to meanwhile. INVALID_HANDLE_VALUE when one is
// missing or not its parent's own.
HANDLE OpenPayloadFolder(HANDLE directory, const PathW& path, size_t base, size_t folderEnd) {
  HANDLE current = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), directory, GetCurrentProcess(), &current, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  size_t from = base;
  for (size_t k = base; k < folderEnd; ++k) {
    if (path[k] != L'/' && path[k] != L'\\') continue;
    if (k == from) {
      ++from;
      continue;
    }
    PathW name;
    HANDLE next = INVALID_HANDLE_VALUE;
    if (name.assign(path.c_str() + from, k - from))
      next = fileio::OpenBelow(current, name.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                               FILE_READ_ATTRIBUTES, kAllSharing, nt::kOpen,
                               nt::kDirectory | nt::kLinkItself, nullptr);
    const bool own = next != INVALID_HANDLE_VALUE && IsEntryBelow(next, current, name.c_str());
    CloseHandle(current);
    if (!own) {
      // Not there, or not a folder (the file below it then has no path), or a
      // link standing in its place.
      if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
      SetLastError(next == INVALID_HANDLE_VALUE ? ERROR_PATH_NOT_FOUND : ERROR_CANT_ACCESS_FILE);
      return INVALID_HANDLE_VALUE;
    }
    current = next;
    from = k + 1;
  }
  return current;
}

// The directory held as itself, reached from the deepest folder pinned since its
// judgement (the drive or share root when none is) one folder at a time, each
// opened below its parent's handle and found to be its parent's own entry: a link
// put at the directory's name, or at the name of any folder made on the way, is
// never held (the directory then counts as changed). With `made`, the folders
// missing are made so, and recorded for taking back.
void HoldFromPins(const InstallDirs& dirs, const DirectoryPins& pins, JudgedDir& judged,
                  MadeFolders* made) {
  size_t start = 0;
  HANDLE root = pins.Deepest(start);
  // The directory itself pinned: what stands there is no directory (a file), the
  // payload step's to find.
  if (start >= dirs.wide.length()) return;
  HANDLE opened = INVALID_HANDLE_VALUE;
  if (root == INVALID_HANDLE_VALUE) {
    // No folder below the drive or share root exists: the root, which is no link.
    start = RootLength(dirs.wide.c_str());
    PathW rootPath;
    if (start > 0 && rootPath.assign(dirs.wide.c_str(), start) &&
        (IsSeparatorW(rootPath.last()) || rootPath.append(L'\\')))
      opened = fileio::Open(rootPath.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE |
                            FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS);
    if (opened == INVALID_HANDLE_VALUE) return;
    root = opened;
  }
  MadeChain chain = {};
  judged.HoldBelow(root, dirs.wide.c_str(), start, made != nullptr, &chain);
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  for (int i = 0; made && i < chain.count && made->count < MadeFolders::kCapacity; ++i) {
    if (!made->path[made->count].assign(dirs.wide.c_str(), chain.end[i])) continue;
    made->identity[made->count] = chain.identity[i];
    ++made->count;
  }
}

// Makes one payload file below its held folder.
class FileBelowMaker final : public PayloadFileMaker {
 public:
  FileBelowMaker(HANDLE folder, const wchar_t* name, const wchar_t* path, JudgedDir& judged)
      : folder_(folder), name_(name), path_(path), judged_(judged) {}
  HANDLE Make() override { return CreateNewFileBelow(folder_, name_, path_, judged_, created_); }
  bool created() const { return created_; }

 private:
  HANDLE folder_;
  const wchar_t* name_;
  const wchar_t* path_;
  JudgedDir& judged_;
  bool created_ = false;
};

void ExtractPayload(const InstallDirs& dirs, PayloadReport& report, DirectoryPins& pins,
                    JudgedDir& judged, MadeFolders& made, PayloadSource& source) {
  const size_t base = WideBaseLength(dirs);
  ListView list = View(kManifest.payloadList);
  report.failed = 0;
  // Consecutive payload files mostly share their folder: once its chain exists
  // and is held, asking the file system again for every file only costs time.
  PathW chainDone;
  bool folderSafe = true;
  DWORD folderError = ERROR_SUCCESS;  // why the folder could not be had
  HANDLE folder = INVALID_HANDLE_VALUE;
  // The files come in install order: one that is not written is still passed
  // over, so the next file gets its own bytes.
  for (int i = 0; i < list.count; ++i) {
    report.error[i] = ERROR_SUCCESS;
    report.created[i] = false;
    PathW path;
    // The directory no longer the judged one: nothing more is written there.
    const bool stopped = judged.changed();
    if (stopped || !BuildPath(path, dirs.slashed, list.records[i])) {
      report.error[i] = stopped ? ERROR_CANT_ACCESS_FILE : kSkippedTooLong;
      ++report.failed;
      source.PassOver(static_cast<uint32_t>(i));
      continue;
    }
    size_t folderEnd = FolderLength(path);
    bool sameFolder = !chainDone.empty() && chainDone.length() == folderEnd &&
                      std::wcsncmp(chainDone.c_str(), path.c_str(), folderEnd) == 0;
    if (!sameFolder) {
      chainDone.clear();
      if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
      folder = INVALID_HANDLE_VALUE;
      // A link standing where a payload folder belongs would send the files
      // elsewhere: it is removed and a real folder created in its place; one
      // that cannot be removed keeps the folder's files out.
      folderSafe = ReplaceLinksBelow(path.c_str(), base);
      PathW missing[16];
      const int missingCount = MissingFolders(path, RootLength(path.c_str()), folderEnd, missing);
      if (folderSafe && CreateDirectoryChain(path.c_str()) && !chainDone.assign(path.c_str(), folderEnd))
        chainDone.clear();
      // The directory itself is held and pinned as soon as it exists (the first
      // file's folders make it when it could not be made before).
      if (!judged.held()) HoldFromPins(dirs, pins, judged, nullptr);
      pins.Pin(dirs.wide.c_str());
      RecordMade(made, missing, missingCount);
      fileio::Checkpoint(fileio::Point::kPayloadFolderMade);
      folderError = ERROR_CANT_ACCESS_FILE;
      if (folderSafe && judged.held()) {
        folder = OpenPayloadFolder(judged.handle(), path, base, folderEnd);
        if (folder == INVALID_HANDLE_VALUE) folderError = GetLastError();
      }
      folderSafe = folder != INVALID_HANDLE_VALUE;
      if (!folderSafe) chainDone.clear();
    }
    if (!folderSafe || !judged.Still()) {
      report.error[i] = folderSafe ? ERROR_CANT_ACCESS_FILE : folderError;
      ++report.failed;
      source.PassOver(static_cast<uint32_t>(i));
      continue;
    }
    fileio::Checkpoint(fileio::Point::kPayloadChecked);
    FileBelowMaker maker(folder, path.c_str() + folderEnd, path.c_str(), judged);
    const bool written = source.Write(static_cast<uint32_t>(i), maker, &report.written[i]);
    if (!written) {
      DWORD error = GetLastError();
      report.error[i] = error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
      ++report.failed;
      continue;
    }
    report.created[i] = maker.created();
    fileio::Checkpoint(fileio::Point::kPayloadWritten);
  }
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  source.Finish(report.damagedFrame, report.frames);
}

// A file in use when its replacement was written (a running client, a library
// another program had loaded) stays renamed aside, "<name>.dvold<digits>", in its
// folder: removed here, at the end of this install and of every later one, once
// nothing holds it. Each is found by listing its folder, then opened below the
// folder held as itself, found its own plain entry and deleted through that
// handle; the directory is asked at the last moment. Never scheduled for deletion
// at restart: that deletes by name, as SYSTEM, through folders a user may have
// replaced by then (a link to anywhere).
void RemoveAside(HANDLE folder, const wchar_t* name, JudgedDir& judged) {
  HANDLE entry = fileio::OpenBelow(folder, name, DELETE | FILE_READ_ATTRIBUTES, kAllSharing,
                                   nt::kOpen, nt::kNotDirectory | nt::kLinkItself, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info = {};
  // A read-only one was never renamed aside by an install: somebody's own file.
  if (GetFileInformationByHandle(entry, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      IsEntryBelow(entry, folder, name) && judged.Still() && !fileio::DeleteOnClose(entry)) {
    // Still in use: the next install's sweep takes it.
  }
  CloseHandle(entry);
}

void RemoveAsideFiles(const InstallDirs& dirs, JudgedDir& judged) {
  const size_t base = WideBaseLength(dirs);
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i <= list.count && judged.Still(); ++i) {
    // Every payload file, and the uninstall data.
    const char* record = i < list.count ? list.records[i] : "uninstall.dat";
    PathA narrow;
    PathW path, pattern;
    if (!JoinPath(narrow, dirs.slashed.c_str(), record) || !GbkToWide(narrow.c_str(), path) ||
        !pattern.assign(path) || !pattern.append(kAsideSuffix) || !pattern.append(L'*'))
      continue;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    const size_t folderEnd = FolderLength(path);
    HANDLE folder = INVALID_HANDLE_VALUE;
    do {
      if (!IsAsideNameOf(found.cFileName, path.c_str() + folderEnd)) continue;
      if (folder == INVALID_HANDLE_VALUE)
        folder = OpenPayloadFolder(judged.handle(), path, base, folderEnd);
      if (folder == INVALID_HANDLE_VALUE) break;
      RemoveAside(folder, found.cFileName, judged);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  }
}

// The directory changed under the install: what this run made there is taken
// back, each file and folder only while its path still leads to the very entry
// made (never what a link now puts in its place), deleted through its own handle;
// what it replaced stays replaced. The files of a run that wrote them are left
// where the path no longer leads to them.
void TakeBackEntry(const wchar_t* path, const FileIdentity& identity, bool folder) {
  HANDLE entry = fileio::Open(path, DELETE | FILE_READ_ATTRIBUTES, kAllSharing, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (entry == INVALID_HANDLE_VALUE) return;
  FileIdentity now = {};
  if (IdentifyFile(entry, now) && IsEntryItself(entry, path)) {
    if (folder) now.size = identity.size;
    if (SameIdentity(now, identity) && !fileio::DeleteOnClose(entry)) {
      // Held by another program without sharing its deletion: it stays.
    }
  }
  CloseHandle(entry);
}

// The folders this run made, deepest first; a folder that still holds something stays.
void TakeBackFolders(const MadeFolders& made) {
  for (int i = made.count - 1; i >= 0; --i) TakeBackEntry(made.path[i].c_str(), made.identity[i], true);
}

void TakeBackMade(const InstallDirs& dirs, const PayloadReport& report, const MadeFolders& made) {
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i < list.count; ++i) {
    if (report.error[i] != ERROR_SUCCESS || !report.created[i]) continue;
    PathA narrow;
    PathW path;
    if (JoinPath(narrow, dirs.slashed.c_str(), list.records[i]) && GbkToWide(narrow.c_str(), path))
      TakeBackEntry(path.c_str(), report.written[i], false);
  }
  TakeBackFolders(made);
}

// A directory that did not exist when it was judged is made now and held as itself,
// before anything reads or deletes below its name: whatever another user puts at
// the name in between (a link to another install's folder, made by a program
// watching the parent folder) is never followed. A link found there is not held,
// and the directory counts as changed. The folders made are recorded for taking
// back. A directory that cannot be made is the payload step's to try again and to
// log, as it always was; a plain file at the name stays the payload step's too.
void MakeAndHold(const InstallDirs& dirs, DirectoryPins& pins, JudgedDir& judged,
                 MadeFolders& made) {
  fileio::Checkpoint(fileio::Point::kTargetJudged);
  HoldFromPins(dirs, pins, judged, &made);
  pins.Pin(dirs.wide.c_str());
}

// The payload's failures join the deferred lines, written after the skipped
// records and the reporter's lines.
void DeferPayloadFailures(const InstallDirs& dirs, const PayloadReport& report) {
  if (report.failed == 0) return;
  ListView list = View(kManifest.payloadList);
  // A compressed payload's frame that failed its check. Frames are numbered from 1
  // for the reader; the files named below are the ones whose bytes were in it or
  // after it.
  if (report.damagedFrame >= 0)
    DeferLogLine(DeferredGroup::kPayloadFailure, LogLine::kPayloadDataDamaged, "",
                 report.damagedFrame + 1, report.frames);
  for (int i = 0; i < list.count; ++i) {
    if (report.error[i] == ERROR_SUCCESS) continue;
    PathA path;
    if (JoinPath(path, dirs.slashed.c_str(), list.records[i])) SlashesToBackslashes(path);
    DeferLogLine(DeferredGroup::kPayloadFailure, LogLine::kPayloadNotWritten,
                 path.empty() ? list.records[i] : path.c_str(), static_cast<long>(report.error[i]));
  }
  DeferLogLine(DeferredGroup::kPayloadFailure, LogLine::kPayloadIncomplete, "", report.failed,
               static_cast<long>(list.count));
}

// Each payload file this run wrote is still the file it wrote, below the judged
// directory: another program may have deleted, replaced or moved it since (a
// scanner, a second installer, a user). One install.log line for each that is not;
// true when all are.
bool ConfirmPayload(const InstallDirs& dirs, PayloadReport& report) {
  ListView list = View(kManifest.payloadList);
  report.goneCount = 0;
  InstallLog log;
  for (int i = 0; i < list.count; ++i) {
    report.gone[i] = false;
    if (report.error[i] != ERROR_SUCCESS) continue;
    PathA narrow;
    PathW path;
    // Every written file's path fitted when it was written.
    if (!JoinPath(narrow, dirs.slashed.c_str(), list.records[i]) ||
        !GbkToWide(narrow.c_str(), path) || IsFileStill(path.c_str(), report.written[i]))
      continue;
    report.gone[i] = true;
    ++report.goneCount;
    SlashesToBackslashes(narrow);
    log.Write(LogLine::kPayloadGone, narrow.c_str());
  }
  return report.goneCount == 0;
}

// The client program was written by this run and is still that file.
bool ClientConfirmed(const PayloadReport& report) {
  WORD id = 0;
  if (!PayloadResourceId(kManifest.clientFileName, id)) return false;
  const int i = id - kPayloadFirstId;
  return report.error[i] == ERROR_SUCCESS && !report.gone[i];
}

// The program a command of the manifest names (its first word), in dir.
bool CommandProgram(const InstallDirs& dirs, const char* command, PathW& program, WORD& id) {
  size_t nameLen = 0;
  while (command[nameLen] && command[nameLen] != ' ') ++nameLen;
  PathA name;
  PathW wideName;
  return name.assign(command, nameLen) && PayloadResourceId(name.c_str(), id) &&
         GbkToWide(name.c_str(), wideName) && program.assign(dirs.wide) && program.append(L'\\') &&
         program.append(wideName);
}

// The event list the plan chose (first install, or reinstall when the maker's key
// exists), each program asked of the directory first. False when an event
// program was not the file the installer wrote (refused names it): it is not
// started.
bool RunEventCommands(const InstallDirs& dirs, ListView list, JudgedDir& judged, PathW& refused) {
  bool asWritten = true;
  for (int i = 0; i < list.count && judged.Still(); ++i) {
    PathA command;
    PathW commandW;
    if (!ComposeQuotedCommand(command, dirs.slashed.c_str(), 0, list.records[i]) ||
        !GbkToWide(command.c_str(), commandW)) {
      LogPathTooLong(list.records[i]);
      continue;
    }
    // Started like every other bounded child: new console, normal window, at
    // most 3000 ms of waiting; one that can't be started is skipped. Only the
    // payload's own program runs: the folder may be writable by other users.
    PathW program;
    WORD id = 0;
    if (!CommandProgram(dirs, list.records[i], program, id)) continue;
    // A program that is not there, or is a folder, could not be written: its
    // failure is logged with the payload's; it cannot be started either.
    DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (!RunWrittenProgram(program.c_str(), id, L"IDV", commandW.c_str(), 3000)) {
      asWritten = false;
      if (!refused.assign(program)) refused.clear();
    }
  }
  return asWritten;
}

// What Apply learnt that Verify needs.
struct Applied {
  bool complete;  // the uninstall data written whole, and every payload file
};

// Apply: the plan's steps in its order, each only when its gate and its needs
// hold. A step gated on the directory asks, at that moment, whether the
// directory's name still leads to the one held: a name that leads elsewhere is
// never registered, linked or run. Every step runs, also after failed files:
// each link and each registry value is written only when the file it names is
// in the directory (CreateShortcut, WriteRegistration), so nothing points at a
// missing file and a product whose files are there is never left unregistered.
Applied ApplyPlan(const InstallPlan& plan, const InstallDirs& dirs, const MachineFacts& machine,
                  PayloadReport& payload, DirectoryPins& pins, JudgedDir& judged,
                  MadeFolders& made, PayloadSource& source) {
  Applied applied = {};
  // The directory was found the judged one just before the plan was made.
  RunFacts facts = {true, false, false};
  PathW eventRefused;
  for (int i = 0; i < plan.count; ++i) {
    const PlanStep& step = plan.step[i];
    if (step.gate == Gate::kAskDirectory) facts.directoryAnswer = judged.Still();
    if (!StepRuns(step, facts)) continue;
    switch (step.action) {
      case InstallAction::kRemoveEarlierDesktopLinks:
        RemovePreviousDesktopLinks(dirs, machine);
        break;
      case InstallAction::kRemoveEarlierUninstallEntries:
        RemovePreviousUninstallEntries(dirs.wideAsGiven.c_str());
        break;
      case InstallAction::kApplyRemovalList:
        ApplyRemovalList(dirs, judged);
        break;
      case InstallAction::kWaitBeforePayload:
        Sleep(1000);
        break;
      case InstallAction::kExtractPayload:
        ExtractPayload(dirs, payload, pins, judged, made, source);
        break;
      case InstallAction::kRunFirstInstallEvents:
      case InstallAction::kRunReinstallEvents: {
        fileio::Checkpoint(fileio::Point::kStepsChecked);
        const ListView list = step.action == InstallAction::kRunReinstallEvents
                                  ? View(kManifest.reinstallCommands)
                                  : View(kManifest.firstInstallCommands);
        facts.eventRefused = !RunEventCommands(dirs, list, judged, eventRefused);
        break;
      }
      case InstallAction::kWriteUninstallData:
        // Without its whole uninstall data the product cannot be removed: as
        // incomplete as a missing payload file.
        applied.complete = WriteUninstallData(dirs.wideAsGiven.c_str(), judged.handle(), judged) &&
                           payload.failed == 0;
        facts.logStarted = true;
        break;
      case InstallAction::kStartLogAfresh:
        // The directory changed before the uninstall data step (during the
        // removal list or the payload): the log holds this run's lines only.
        StartInstallLogAfresh();
        break;
      case InstallAction::kDeferPayloadFailures:
        DeferPayloadFailures(dirs, payload);
        break;
      case InstallAction::kWriteDeferredLogLines:
        WriteDeferredLogLines();
        break;
      case InstallAction::kLogEventRefused:
        InstallLog().Write(LogLine::kNotAsWritten, eventRefused.c_str());
        break;
      case InstallAction::kCreateStartMenuLinks:
        CreateStartMenuShortcuts(dirs, machine);
        break;
      case InstallAction::kWriteRegistration:
        WriteRegistration(dirs, false);
        break;
      case InstallAction::kWriteRegistrationWithRunValue:
        WriteRegistration(dirs, true);
        break;
      case InstallAction::kWriteSalesIdentifier:
        WriteSalesIdentifier(dirs.wideAsGiven.c_str(), judged.handle(), judged);
        break;
      case InstallAction::kCreateDesktopAndTaskbarLinks:
        CreateDesktopAndTaskbarShortcuts(dirs, machine);
        break;
      case InstallAction::kRunIconTool:
        RunIconAnimationTool(dirs, machine);
        break;
    }
  }
  return applied;
}

// Verify: the directory still the judged one, what is there at the end is what
// the result says. A directory that changed has what this run made there taken
// back, and what it registered and linked naming it; the client is never
// started.
void VerifyInstall(const InstallDirs& dirs, const Applied& applied, PayloadReport& payload,
                   JudgedDir& judged, MadeFolders& made, InstallResult& result) {
  if (!judged.Still()) {
    TakeBackMade(dirs, payload, made);
    TakeBackLinks();
    TakeBackRegistration();
    InstallLog().Write(LogLine::kTargetChanged, dirs.wide.c_str());
    result.outcome = InstallOutcome::kTargetChanged;
    return;
  }
  RemoveAsideFiles(dirs, judged);
  // "Complete" is what is there at the end, not what the writes reported.
  const bool confirmed = ConfirmPayload(dirs, payload);
  // The final form, which the client start reads.
  result.targetDir.assign(dirs.backslashed);
  result.outcome = applied.complete && confirmed ? InstallOutcome::kComplete
                                                 : InstallOutcome::kPayloadIncomplete;
  result.clientConfirmed = ClientConfirmed(payload);
}

}  // namespace

// Detect (the directory judged and held, the package's verdict, what the
// directory, the registry and the shell hold: nothing changed but the directory
// made when missing), Plan (engine/plan/install_plan.h), Apply, Verify.
InstallResult RunInstall(const InstallRequest& request) {
  InstallResult result = {};

  // The directory is resolved and judged once, before any step: a drive root,
  // the Windows directory or a text that resolves to either is never installed
  // into, and nothing later moves the install elsewhere (the removal of a tree
  // changes the current directory).
  fileio::Checkpoint(fileio::Point::kWorkerRecheck);
  PathA chosen = request.targetDir;
  TrimTrailingBlanks(chosen);
  result.targetDir.assign(chosen);
  // The pages or the command line judged it already; it is judged again here, as
  // late as possible, because it may have changed since (a folder made a link).
  const TargetDir target = JudgeTargetDir(chosen.c_str());
  // Each stop before the uninstall data step starts install.log afresh, as that step
  // would have: the file then holds this run's lines only (the deferred ones are
  // written as the run ends, Run::End).
  if (!target.allowed()) {
    StartInstallLogAfresh();
    result.outcome = InstallOutcome::kTargetRefused;
    return result;
  }
  // Nothing is changed from bytes that were not checked: the check started with
  // the process and is mostly done by now; a damaged package leaves the machine as
  // it was, an earlier install included.
  const PackageVerdict& package = AwaitPackageVerdict();
  if (package.state != PackageState::kIntact) {
    LogPackageDamage(package);  // started afresh with its line
    result.outcome = InstallOutcome::kPackageDamaged;
    return result;
  }
  // What the payload source needs beyond the package check (a compressed payload's
  // index and frame headers, payload_source.h) is judged before the first change as
  // well: a payload that cannot be had whole leaves the machine as it was. The
  // source starts reading here, so its first bytes are ready for the first file.
  PayloadSource source;
  PackageVerdict payloadDamage = {};
  if (!source.Start(payloadDamage)) {
    LogPackageDamage(payloadDamage);
    result.outcome = InstallOutcome::kPackageDamaged;
    return result;
  }
  const InstallDirs& dirs = target.forms;
  // From here to the end nobody renames or deletes the directory or a folder
  // above it (on Windows): what was judged is what is written. Each act below
  // the directory asks, at its last moment, whether its name still leads to the
  // directory held here; once not, the install stops writing there.
  DirectoryPins pins;
  pins.Pin(dirs.wide.c_str());
  JudgedDir judged;
  static MadeFolders made;  // one install per process; kept off the thread's stack
  made.count = 0;
  if (!judged.HoldExisting(dirs.wide.c_str())) MakeAndHold(dirs, pins, judged, made);
  fileio::Checkpoint(fileio::Point::kTargetHeld);
  if (!judged.Still()) {
    // Nothing was written: the directory is refused as a link would have been,
    // and a directory this run made for it is taken back. The log holds this run's
    // lines only: started afresh, as the uninstall data step would have.
    TakeBackFolders(made);
    InstallLog(InstallLog::kStartAfresh).Write(LogLine::kTargetChanged, dirs.wide.c_str());
    WriteDeferredLogLines();
    result.outcome = InstallOutcome::kTargetRefused;
    return result;
  }
  // What the plan and the steps are decided from, found once, before the first
  // step (engine/detect/machine_facts.h).
  const MachineFacts machine = DetectMachine(dirs);
  PlanInputs inputs = {};
  inputs.silent = request.silent;
  inputs.parameter = request.interactive != 0;
  inputs.createShortcuts = request.createShortcuts;
  inputs.autorun = request.autorun;
  inputs.earlierInstall = machine.earlierInstall;
  inputs.makerKey = machine.makerKey;

  const InstallPlan plan = PlanInstall(inputs);
  static PayloadReport payload;  // one install per process; kept off the thread's stack
  const Applied applied = ApplyPlan(plan, dirs, machine, payload, pins, judged, made, source);
  VerifyInstall(dirs, applied, payload, judged, made, result);
  return result;
}

DWORD WINAPI InstallWorker(LPVOID job) {
  const WorkerJob& work = *static_cast<const WorkerJob*>(job);
  PublishInstallResult(*work.run, RunInstall(work.request));
  return 0;
}
