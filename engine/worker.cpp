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
#include "engine/install_dir/install_directory.h"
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

bool BuildPath(PathW& out, const PathA& dir, const char* relative) {
  PathA narrow;
  if (!JoinPath(narrow, dir.c_str(), relative) || !GbkToWide(narrow.c_str(), out)) {
    LogPathTooLong(relative);
    return false;
  }
  return true;
}

void ApplyRemovalList(const InstallDirs& dirs, InstallDirectory& door) {
  ListView list = View(kManifest.removalList);
  for (int i = 0; i < list.count && !door.changed(); ++i) {
    const char* record = list.records[i];
    const char* relative = record[0] == '/' ? record + 1 : record;
    PathW path;
    if (!BuildPath(path, dirs.slashed, relative)) continue;
    size_t n = std::strlen(record);
    door.RemoveEntry(path, n > 0 && record[n - 1] == '/');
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

// Makes one payload file below its held folder, through the door.
class FileBelowMaker final : public PayloadFileMaker {
 public:
  FileBelowMaker(InstallDirectory& door, HANDLE folder, const wchar_t* name, const wchar_t* path)
      : door_(door), folder_(folder), name_(name), path_(path) {}
  HANDLE Make() override { return door_.NewFile(folder_, name_, path_, created_); }
  bool Volume(DWORD& volume) const override { return door_.Volume(volume); }
  bool created() const { return created_; }

 private:
  InstallDirectory& door_;
  HANDLE folder_;
  const wchar_t* name_;
  const wchar_t* path_;
  bool created_ = false;
};

void ExtractPayload(const InstallDirs& dirs, PayloadReport& report, InstallDirectory& door,
                    PayloadSource& source) {
  ListView list = View(kManifest.payloadList);
  report.failed = 0;
  // The files come in install order: one that is not written is still passed
  // over, so the next file gets its own bytes.
  for (int i = 0; i < list.count; ++i) {
    report.error[i] = ERROR_SUCCESS;
    report.created[i] = false;
    PathW path;
    // The directory no longer the judged one: nothing more is written there.
    const bool stopped = door.changed();
    if (stopped || !BuildPath(path, dirs.slashed, list.records[i])) {
      report.error[i] = stopped ? ERROR_CANT_ACCESS_FILE : kSkippedTooLong;
      ++report.failed;
      source.PassOver(static_cast<uint32_t>(i));
      continue;
    }
    // Consecutive payload files mostly share their folder: the door keeps it held
    // once proved, and the file is made below it.
    const size_t folderEnd = FolderLength(path);
    DWORD folderError = ERROR_SUCCESS;
    HANDLE folder = door.PayloadFolder(path, folderEnd, folderError);
    if (folder == INVALID_HANDLE_VALUE) {
      report.error[i] = folderError;
      ++report.failed;
      source.PassOver(static_cast<uint32_t>(i));
      continue;
    }
    fileio::Checkpoint(fileio::Point::kPayloadChecked);
    FileBelowMaker maker(door, folder, path.c_str() + folderEnd, path.c_str());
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
  door.CloseFolders();
  source.Finish(report.damagedFrame, report.frames);
}

// A file in use when its replacement was written (a running client, a library
// another program had loaded) stays renamed aside, "<name>.dvold<digits>", in its
// folder: removed here, at the end of this install and of every later one, once
// nothing holds it (InstallDirectory::RemoveAsideOf). Never scheduled for deletion
// at restart: that deletes by name, as SYSTEM, through folders a user may have
// replaced by then (a link to anywhere).
void RemoveAsideFiles(const InstallDirs& dirs, InstallDirectory& door) {
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i <= list.count && !door.changed(); ++i) {
    // Every payload file, and the uninstall data.
    const char* record = i < list.count ? list.records[i] : "uninstall.dat";
    PathA narrow;
    PathW path;
    if (JoinPath(narrow, dirs.slashed.c_str(), record) && GbkToWide(narrow.c_str(), path))
      door.RemoveAsideOf(path);
  }
}

// The directory changed under the install: what this run made there is taken
// back, each file and folder only while its path still leads to the very entry
// made (never what a link now puts in its place); what it replaced stays replaced.
void TakeBackMade(const InstallDirs& dirs, const PayloadReport& report, InstallDirectory& door) {
  ListView list = View(kManifest.payloadList);
  for (int i = 0; i < list.count; ++i) {
    if (report.error[i] != ERROR_SUCCESS || !report.created[i]) continue;
    PathA narrow;
    PathW path;
    if (JoinPath(narrow, dirs.slashed.c_str(), list.records[i]) && GbkToWide(narrow.c_str(), path))
      door.TakeBackFile(path, report.written[i]);
  }
  door.TakeBackFolders();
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
bool ConfirmPayload(const InstallDirs& dirs, PayloadReport& report, InstallDirectory& door) {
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
        !GbkToWide(narrow.c_str(), path) || door.FileStill(path, report.written[i]))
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
bool RunEventCommands(const InstallDirs& dirs, ListView list, InstallDirectory& door, PathW& refused) {
  bool asWritten = true;
  for (int i = 0; i < list.count && !door.changed(); ++i) {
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
    if (!door.RunProgram(program, id, commandW.c_str(), 3000, true)) {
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
                  PayloadReport& payload, InstallDirectory& door, PayloadSource& source) {
  Applied applied = {};
  // The directory was found the judged one just before the plan was made.
  RunFacts facts = {true, false, false};
  PathW eventRefused;
  for (int i = 0; i < plan.count; ++i) {
    const PlanStep& step = plan.step[i];
    if (step.gate == Gate::kAskDirectory) facts.directoryAnswer = door.Still();
    if (!StepRuns(step, facts)) continue;
    switch (step.action) {
      case InstallAction::kRemoveEarlierDesktopLinks:
        RemovePreviousDesktopLinks(dirs, machine);
        break;
      case InstallAction::kRemoveEarlierUninstallEntries:
        RemovePreviousUninstallEntries(dirs.wideAsGiven.c_str());
        break;
      case InstallAction::kApplyRemovalList:
        ApplyRemovalList(dirs, door);
        break;
      case InstallAction::kWaitBeforePayload:
        Sleep(1000);
        break;
      case InstallAction::kExtractPayload:
        ExtractPayload(dirs, payload, door, source);
        break;
      case InstallAction::kRunFirstInstallEvents:
      case InstallAction::kRunReinstallEvents: {
        fileio::Checkpoint(fileio::Point::kStepsChecked);
        const ListView list = step.action == InstallAction::kRunReinstallEvents
                                  ? View(kManifest.reinstallCommands)
                                  : View(kManifest.firstInstallCommands);
        facts.eventRefused = !RunEventCommands(dirs, list, door, eventRefused);
        break;
      }
      case InstallAction::kWriteUninstallData:
        // Without its whole uninstall data the product cannot be removed: as
        // incomplete as a missing payload file.
        applied.complete = WriteUninstallData(dirs.wideAsGiven.c_str(), door) &&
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
        WriteSalesIdentifier(dirs.wideAsGiven.c_str(), door);
        break;
      case InstallAction::kCreateDesktopAndTaskbarLinks:
        CreateDesktopAndTaskbarShortcuts(dirs, machine);
        break;
      case InstallAction::kRunIconTool:
        RunIconAnimationTool(dirs, machine, door);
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
                   InstallDirectory& door, InstallResult& result) {
  if (!door.Still()) {
    TakeBackMade(dirs, payload, door);
    TakeBackLinks();
    TakeBackRegistration();
    InstallLog().Write(LogLine::kTargetChanged, dirs.wide.c_str());
    result.outcome = InstallOutcome::kTargetChanged;
    return;
  }
  RemoveAsideFiles(dirs, door);
  // "Complete" is what is there at the end, not what the writes reported.
  const bool confirmed = ConfirmPayload(dirs, payload, door);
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
  // The directory's door: a directory that did not exist when it was judged is made
  // now and held as itself, before anything reads or deletes below its name
  // (InstallDirectory::Hold). From here every act below it goes through the door.
  InstallDirectory door(dirs, pins);
  door.Hold();
  fileio::Checkpoint(fileio::Point::kTargetHeld);
  if (!door.Still()) {
    // Nothing was written: the directory is refused as a link would have been,
    // and a directory this run made for it is taken back. The log holds this run's
    // lines only: started afresh, as the uninstall data step would have.
    door.TakeBackFolders();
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
  const Applied applied = ApplyPlan(plan, dirs, machine, payload, door, source);
  VerifyInstall(dirs, applied, payload, door, result);
  return result;
}

DWORD WINAPI InstallWorker(LPVOID job) {
  const WorkerJob& work = *static_cast<const WorkerJob*>(job);
  PublishInstallResult(*work.run, RunInstall(work.request));
  return 0;
}
