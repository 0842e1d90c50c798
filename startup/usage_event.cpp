#include "startup/usage_event.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "base/text.h"
#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/install_log.h"
#include "engine/package_check.h"
#include "engine/programs/held_file.h"
#include "engine/nt_calls.h"
#include "engine/install_dir/final_path.h"
#include "engine/install_dir/install_directory.h"
#include "manifest/manifest.h"

namespace {

bool IsAscii(const wchar_t* text) {
  for (; *text; ++text)
    if (*text > 0x7F) return false;
  return true;
}

// The copy's path for the narrow command line. A narrow command line is read
// in the system's code page, which is 936 only on Chinese Windows: a path with
// characters beyond ASCII (a user name such as "José") goes as its short form,
// which is plain ASCII, and as code page 936 text only where there is none.
bool NarrowCommandPath(const wchar_t* path, PathA& narrow) {
  if (IsAscii(path)) return WideToGbk(path, narrow) == WideToGbkResult::kOk;
  wchar_t shortPath[PathW::kCapacity] = L"";  // API out-buffer
  DWORD n = GetShortPathNameW(path, shortPath, static_cast<DWORD>(PathW::kCapacity));
  if (n > 0 && n < PathW::kCapacity && IsAscii(shortPath))
    return WideToGbk(shortPath, narrow) == WideToGbkResult::kOk;
  return WideToGbk(path, narrow) == WideToGbkResult::kOk;
}

// The reporter runs only as checked bytes: its resource (small) is checked alone,
// with the table that lists it, before it is copied out; the whole check goes on
// beside it. The answer is kept: the wizard reports up to three events.
bool ReporterIntact() {
  static std::atomic<int> known{0};  // 0 not yet, 1 intact, 2 damaged
  int state = known.load(std::memory_order_acquire);
  if (state != 0) return state == 1;
  PackageVerdict verdict = CheckPackageResource(L"EXE", kReporterId);
  const bool intact = verdict.state == PackageState::kIntact;
  if (!intact) LogPackageDamage(verdict);
  known.store(intact ? 1 : 2, std::memory_order_release);
  return intact;
}

// A new file "Ver<hex>.tmp" below the held TEMP folder, as GetTempFileName names
// one, made by a create that fails on a name taken (never an existing file): its
// handle, open for writing, and its path (folder as TEMP names it) in `path`.
HANDLE CreateReporterCopy(HANDLE folder, const wchar_t* tempDir, PathW& path) {
  unsigned unique = (GetTickCount() ^ (GetCurrentProcessId() << 4)) & 0xFFFF;
  for (unsigned tries = 0; tries < 0x10000; ++tries, unique = (unique + 1) & 0xFFFF) {
    if (unique == 0) continue;
    wchar_t name[16];  // "Ver" and at most four hex digits, ".tmp"
    _snwprintf(name, 15, L"Ver%X.tmp", unique);
    name[15] = 0;
    HANDLE file = fileio::OpenBelow(folder, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ, nt::kCreate, nt::kNotDirectory, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      if (path.assign(tempDir) && path.append(name)) return file;
      fileio::DeleteOnClose(file);
      CloseHandle(file);
      return INVALID_HANDLE_VALUE;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// Neither TMP nor TEMP is set: the folder the system answers with is the user's
// profile folder (or the Windows directory), no temporary folder.
bool NoTemporaryFolder() {
  wchar_t value[4];
  return GetEnvironmentVariableW(L"TMP", value, 4) == 0 &&
         GetLastError() == ERROR_ENVVAR_NOT_FOUND &&
         GetEnvironmentVariableW(L"TEMP", value, 4) == 0 &&
         GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

// The copy `name`, still the file written, deleted through a handle opened below
// the held folder. A copy still running (Windows keeps a running program's file)
// stays for the deletion at restart.
void RemoveCopy(HANDLE folder, const wchar_t* name, const FileIdentity& written) {
  HANDLE copy = fileio::OpenBelow(folder, name, DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nt::kOpen, nt::kLinkItself | nt::kNotDirectory, nullptr);
  if (copy == INVALID_HANDLE_VALUE) return;
  FileIdentity now = {};
  if (IdentifyFile(copy, now) && SameIdentity(now, written) && !fileio::DeleteOnClose(copy)) {
    // Running still: it goes at the next restart.
  }
  CloseHandle(copy);
}

// The report itself, once the copy is made below the held folder.
void RunCopy(const PathW& copyPath, const char* eventText) {
  fileio::Move(copyPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // A temporary folder so long that the command line would not fit 259 bytes
  // reports nothing; the copy stays registered for deletion at restart.
  PathA narrowPath;
  FixedStr<260> command;
  if (!NarrowCommandPath(copyPath.c_str(), narrowPath) || !command.append('"') ||
      !command.append(narrowPath) || !command.append("\" ") || !command.append(eventText))
    return;
  // Another program of the user's can replace the copy between the write and
  // the start (TEMP is the user's): only the reporter's own bytes run, held
  // until the process has started.
  FixedWStr<260> commandW;
  if (!GbkToWide(command.c_str(), commandW)) return;
  // Deferred as the TEMP line is: the install's uninstall data step starts the log afresh.
  if (!RunWrittenProgram(copyPath.c_str(), kReporterId, L"EXE", commandW.c_str(), 1000))
    DeferLogLine(DeferredGroup::kReporter, LogLine::kNotAsWritten, copyPath.c_str());
}

}  // namespace

bool ReportUsageEvent(const char* eventText) {
  if (!ReporterIntact()) return false;
  // The temporary folder and file name come from the wide functions: the ANSI
  // ones answer in the system's code page, which is not 936 everywhere.
  wchar_t tempDir[PathW::kCapacity] = L"";  // API out-buffer
  DWORD n = GetTempPathW(static_cast<DWORD>(PathW::kCapacity), tempDir);
  if (n == 0 || n >= PathW::kCapacity) return true;
  // TEMP is held open, judged where the held folder really is, and the copy made
  // below that handle: TEMP is the user's, and a TEMP renamed and replaced by a
  // link (to System32, say) after it was judged receives nothing. A TEMP that
  // leads into the Windows directory would have the elevated installer create and
  // run a file there; only the Windows directory's own Temp folder, the TEMP of
  // services, is taken. No TEMP folder: nothing is reported.
  JudgedDir temp;
  PathW real;
  if (!temp.HoldExisting(tempDir) || !HandleFinalPath(temp.handle(), real)) return true;
  if (PlaceInWindowsDir(real.c_str()) == WindowsPlace::kInside) {
    DeferLogLine(DeferredGroup::kReporter, LogLine::kUsageEventSkipped, tempDir);
    return true;
  }
  fileio::Checkpoint(fileio::Point::kTempHeld);
  PathW copyPath;
  HANDLE copy = CreateReporterCopy(temp.handle(), tempDir, copyPath);
  if (copy == INVALID_HANDLE_VALUE) return true;
  FileIdentity written = {};
  // A copy not written whole is deleted again; its run then finds no reporter's bytes.
  WriteResourceInto(copy, kReporterId, L"EXE", &written);
  RunCopy(copyPath, eventText);
  // With no temporary folder set the copy lies in the user's profile folder: it is
  // not left there once the report is done (waited for, at most a second).
  if (NoTemporaryFolder()) RemoveCopy(temp.handle(), copyPath.c_str() + std::wcslen(tempDir), written);
  return true;
}
