// Linked into a test build of the installer (DVInstallFaults.exe) in place of
// engine/file_calls.cpp: the same file calls, of which a test may make one fail
// or before one of which it may run a program. What to do comes from the
// environment, read once at the first call:
//
//   DVINSTALL_FAULTS        rules separated by ";", each one of
//     KIND|N|ERROR[|PATTERN[|after:POINT]]
//                             the Nth call of KIND (counted among the calls whose
//                             path matches PATTERN, a PathMatchSpec pattern such as
//                             "*\dvcore.dll"; every call without one) fails with
//                             the Win32 error ERROR. KIND is open (an existing
//                             file or folder opened), create (a file created),
//                             read, write, setend, flush, rename, delete, mkdir.
//                             A failing write first writes half its bytes, as a
//                             drive that fills up in the middle does. With
//                             after:POINT only the calls after the point's first
//                             passing count.
//     at|POINT|N|COMMAND[|after:POINT2]
//                             at the Nth passing of the point (with after:, counted
//                             only after POINT2's first passing) (file_calls.h's Point:
//                             delete-checked, replace-aside, run-checked,
//                             payload-written, worker-recheck, target-judged,
//                             target-held, payload-folder-made, payload-checked,
//                             replace-checked, steps-checked, link-folder-held,
//                             library-checked, temp-held, package-judged),
//                             COMMAND runs and is waited for. COMMAND
//                             "handshake:BASE" instead creates the file BASE.request
//                             and waits (at most 30 s) for BASE.done to appear: a
//                             host program (the tests' swapper) acts in between.
//   DVINSTALL_FAULTS_FIRED  a file to which each rule that took effect appends a
//                           line "KIND N PATH" or "at N POINT", so a test can tell
//                           that its fault met the call it aimed at.
//   DVINSTALL_CHECK_DELAY   milliseconds each read of the package check waits before
//                           it reads: a check slower than the run's other work, so
//                           that the worker reaches the verdict before it is known.
//   DVINSTALL_CHECK_FAIL_AT a file offset (decimal): the package check's read whose
//                           bytes hold it fails with ERROR_CRC (23), as a bad sector
//                           there would (fired: "checkread-at 1 OFFSET").
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "engine/file_calls.h"
#include "engine/nt_calls.h"

namespace {

enum class Kind {
  kOpen, kCreate, kRead, kCheckRead, kWrite, kSetEnd, kFlush, kRename, kDelete, kMkdir, kAt
};

constexpr const wchar_t* kKindNames[] = {L"open",   L"create", L"read",   L"checkread",
                                         L"write",  L"setend", L"flush",  L"rename",
                                         L"delete", L"mkdir",  L"at"};

struct Rule {
  Kind kind;
  unsigned nth;
  unsigned seen;
  DWORD error;
  wchar_t pattern[512];  // empty: every path
  wchar_t point[64];     // at: where to run; a fault: counts only after it passed
  wchar_t after[64];     // at: counts only after this point passed (empty: from the start)
  bool armed;
  wchar_t command[1024];
};

constexpr const wchar_t* kPointNames[] = {
    L"delete-checked",  L"replace-aside",    L"run-checked",         L"payload-written",
    L"worker-recheck",  L"target-judged",    L"target-held",         L"payload-folder-made",
    L"payload-checked", L"replace-checked",  L"steps-checked",       L"link-folder-held",
    L"library-checked", L"temp-held",        L"package-judged"};

constexpr int kMaxRules = 16;
Rule rules[kMaxRules];
int ruleCount = 0;
wchar_t firedLog[512] = L"";
DWORD checkDelay = 0;  // ms before each read of the package check
long long checkFailAt = -1;  // the file offset whose check read fails
INIT_ONCE loaded = INIT_ONCE_STATIC_INIT;
SRWLOCK lock = SRWLOCK_INIT;

// Copies the field [from, to) into out; false when it does not fit.
template <size_t N>
bool Field(const wchar_t* from, const wchar_t* to, wchar_t (&out)[N]) {
  size_t n = static_cast<size_t>(to - from);
  if (n >= N) return false;
  std::wmemcpy(out, from, n);
  out[n] = 0;
  return true;
}

// Splits one rule at "|" into at most five fields.
int SplitFields(const wchar_t* from, const wchar_t* to, const wchar_t* (&starts)[5],
                const wchar_t* (&ends)[5]) {
  int n = 0;
  const wchar_t* start = from;
  for (const wchar_t* p = from; p <= to && n < 5; ++p) {
    if (p == to || *p == L'|') {
      starts[n] = start;
      ends[n++] = p;
      start = p + 1;
    }
  }
  return n;
}

bool ParseRule(const wchar_t* from, const wchar_t* to, Rule& rule) {
  const wchar_t *starts[5], *ends[5];
  int n = SplitFields(from, to, starts, ends);
  wchar_t kind[16], number[64], third[64];  // an at-rule's point name comes second
  if (n < 3 || !Field(starts[0], ends[0], kind) || !Field(starts[1], ends[1], number)) return false;
  rule = Rule{};
  bool known = false;
  for (int k = 0; k <= static_cast<int>(Kind::kAt); ++k)
    if (std::wcscmp(kind, kKindNames[k]) == 0) rule.kind = static_cast<Kind>(k), known = true;
  if (!known) return false;
  if (rule.kind == Kind::kAt) {
    // at|POINT|N|COMMAND
    if (n < 4 || !Field(starts[1], ends[1], rule.point) || !Field(starts[2], ends[2], number) ||
        !Field(starts[3], ends[3], rule.command))
      return false;
    rule.nth = static_cast<unsigned>(_wtoi(number));
    rule.armed = true;
    if (n >= 5) {
      // at|POINT|N|COMMAND|after:POINT2
      wchar_t after[80];
      if (!Field(starts[4], ends[4], after) || std::wcsncmp(after, L"after:", 6) != 0 ||
          std::wcslen(after + 6) >= 64)
        return false;
      std::wmemcpy(rule.after, after + 6, std::wcslen(after + 6) + 1);
      rule.armed = false;
    }
    return rule.nth > 0;
  }
  if (!Field(starts[2], ends[2], third)) return false;
  rule.nth = static_cast<unsigned>(_wtoi(number));
  rule.error = static_cast<DWORD>(_wtoi(third));
  if (n >= 4 && !Field(starts[3], ends[3], rule.pattern)) return false;
  rule.armed = true;
  if (n >= 5) {
    // after:POINT
    wchar_t after[80];
    if (!Field(starts[4], ends[4], after) || std::wcsncmp(after, L"after:", 6) != 0 ||
        std::wcslen(after + 6) >= 64)
      return false;
    std::wmemcpy(rule.point, after + 6, std::wcslen(after + 6) + 1);
    rule.armed = false;
  }
  return rule.nth > 0 && rule.error != 0;
}

BOOL CALLBACK Load(INIT_ONCE*, void*, void**) {
  wchar_t delay[16] = L"";
  DWORD d = GetEnvironmentVariableW(L"DVINSTALL_CHECK_DELAY", delay, 16);
  if (d > 0 && d < 16) checkDelay = static_cast<DWORD>(_wtoi(delay));
  wchar_t failAt[24] = L"";
  DWORD f = GetEnvironmentVariableW(L"DVINSTALL_CHECK_FAIL_AT", failAt, 24);
  if (f > 0 && f < 24) checkFailAt = _wtoi64(failAt);
  DWORD m = GetEnvironmentVariableW(L"DVINSTALL_FAULTS_FIRED", firedLog, 512);
  if (m >= 512) firedLog[0] = 0;
  static wchar_t text[8192];
  DWORD n = GetEnvironmentVariableW(L"DVINSTALL_FAULTS", text, 8192);
  if (n == 0 || n >= 8192) return TRUE;
  const wchar_t* p = text;
  while (*p && ruleCount < kMaxRules) {
    const wchar_t* end = std::wcschr(p, L';');
    if (!end) end = p + std::wcslen(p);
    if (end > p && !ParseRule(p, end, rules[ruleCount])) {
      // A rule the test meant but this unit cannot read would make its row pass
      // for the wrong reason: the run stops at once, visibly.
      std::fwprintf(stderr, L"fault_injection: cannot read the rule \"%.*ls\"\n",
                    static_cast<int>(end - p), p);
      ExitProcess(99);
    }
    if (end > p) ++ruleCount;
    p = *end ? end + 1 : end;
  }
  return TRUE;
}

void Fired(const wchar_t* kind, unsigned nth, const wchar_t* what) {
  if (!firedLog[0]) return;
  wchar_t line[1200];
  int n = _snwprintf(line, 1199, L"%ls %u %ls\r\n", kind, nth, what ? what : L"");
  if (n < 0) n = 1199;
  line[1199] = 0;
  char utf8[3600];
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line, n, utf8, sizeof(utf8), nullptr, nullptr);
  HANDLE log = CreateFileW(firedLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(log, utf8, static_cast<DWORD>(bytes > 0 ? bytes : 0), &written, nullptr);
  CloseHandle(log);
}

// The error the call of `kind` on `path` is to fail with, or 0 to let it be.
// The steps write paths with either separator; a pattern says "\" for both.
DWORD Verdict(Kind kind, const wchar_t* given) {
  InitOnceExecuteOnce(&loaded, Load, nullptr, nullptr);
  wchar_t path[1024] = L"";
  if (given) {
    size_t i = 0;
    for (; given[i] && i < 1023; ++i) path[i] = given[i] == L'/' ? L'\\' : given[i];
    path[i] = 0;
  }
  DWORD error = 0;
  unsigned nth = 0;
  AcquireSRWLockExclusive(&lock);
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    if (rule.kind != kind || !rule.armed) continue;
    if (rule.pattern[0] && !(given && PathMatchSpecW(path, rule.pattern))) continue;
    if (++rule.seen == rule.nth && error == 0) {
      error = rule.error;
      nth = rule.nth;
    }
  }
  ReleaseSRWLockExclusive(&lock);
  if (error) Fired(kKindNames[static_cast<int>(kind)], nth, given);
  return error;
}

// The path the handle's file has, for matching; empty when the system gives none.
struct HandlePath {
  explicit HandlePath(HANDLE file) {
    DWORD n = GetFinalPathNameByHandleW(file, text, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 1024) text[0] = 0;
  }
  wchar_t text[1024];
};

DWORD HandleVerdict(Kind kind, HANDLE file) {
  HandlePath path(file);
  return Verdict(kind, path.text);
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

namespace fileio {

HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (DWORD error = Verdict(disposition == OPEN_EXISTING ? Kind::kOpen : Kind::kCreate, path)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

bool Read(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at) {
  if (DWORD error = HandleVerdict(Kind::kRead, file)) {
    if (got) *got = 0;
    return Fail(error);
  }
  return ReadFile(file, into, size, got, at) != FALSE;
}

bool ReadForCheck(HANDLE file, void* into, DWORD size, DWORD* got, OVERLAPPED* at) {
  if (DWORD error = HandleVerdict(Kind::kCheckRead, file)) {
    if (got) *got = 0;
    return Fail(error);
  }
  if (checkDelay) Sleep(checkDelay);  // read after HandleVerdict loaded the rules
  if (checkFailAt >= 0 && at) {
    const long long from = static_cast<long long>(at->Offset) |
                           static_cast<long long>(at->OffsetHigh) << 32;
    if (from <= checkFailAt && checkFailAt < from + size) {
      wchar_t where[24];
      _snwprintf(where, 24, L"%lld", checkFailAt);
      where[23] = 0;
      Fired(L"checkread-at", 1, where);
      if (got) *got = 0;
      return Fail(ERROR_CRC);
    }
  }
  return ReadFile(file, into, size, got, at) != FALSE;
}

bool Write(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
  if (DWORD error = HandleVerdict(Kind::kWrite, file)) {
    DWORD half = 0;
    if (size > 1) WriteFile(file, bytes, size / 2, &half, nullptr);
    if (written) *written = half;
    return Fail(error);
  }
  return WriteFile(file, bytes, size, written, nullptr) != FALSE;
}

bool Flush(HANDLE file) {
  if (DWORD error = HandleVerdict(Kind::kFlush, file)) return Fail(error);
  return FlushFileBuffers(file) != FALSE;
}

bool Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (DWORD error = Verdict(Kind::kRename, from)) return Fail(error);
  return MoveFileExW(from, to, flags) != FALSE;
}

bool SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info, DWORD size) {
  Kind call = kind == FileDispositionInfo ? Kind::kDelete
              : kind == FileRenameInfo   ? Kind::kRename
                                         : Kind::kSetEnd;
  if (DWORD error = HandleVerdict(call, file)) return Fail(error);
  return SetFileInformationByHandle(file, kind, info, size) != FALSE;
}

bool MakeDirectory(const wchar_t* path) {
  if (DWORD error = Verdict(Kind::kMkdir, path)) return Fail(error);
  return CreateDirectoryW(path, nullptr) != FALSE;
}

// An entry below an open folder is matched as the folder's path, "\" and the name.
HANDLE OpenBelow(HANDLE folder, const wchar_t* name, DWORD access, DWORD share, DWORD disposition,
                 DWORD options, bool* created) {
  HandlePath path(folder);
  const size_t n = std::wcslen(path.text);
  if (name && n + 1 + std::wcslen(name) < 1024) {
    path.text[n] = L'\\';
    std::wmemcpy(path.text + n + 1, name, std::wcslen(name) + 1);
  }
  if (DWORD error = Verdict(disposition == nt::kOpen ? Kind::kOpen
                            : (options & nt::kDirectory) ? Kind::kMkdir
                                                          : Kind::kCreate,
                            path.text)) {
    if (created) *created = false;
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return nt::OpenBelow(folder, name, access, share, disposition, options, created);
}

bool RenameBelow(HANDLE file, HANDLE folder, const wchar_t* name) {
  if (DWORD error = HandleVerdict(Kind::kRename, file)) return Fail(error);
  return nt::RenameBelow(file, folder, name);
}

void Checkpoint(Point point) {
  InitOnceExecuteOnce(&loaded, Load, nullptr, nullptr);
  const int index = static_cast<int>(point);
  if (index < 0 || index >= static_cast<int>(sizeof(kPointNames) / sizeof(kPointNames[0]))) return;
  const wchar_t* name = kPointNames[index];
  wchar_t command[1024] = L"";
  unsigned nth = 0;
  AcquireSRWLockExclusive(&lock);
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    if (rule.kind != Kind::kAt && std::wcscmp(rule.point, name) == 0) rule.armed = true;
    if (rule.kind == Kind::kAt && rule.armed && std::wcscmp(rule.point, name) == 0 &&
        ++rule.seen == rule.nth && !command[0]) {
      std::wmemcpy(command, rule.command, 1024);
      nth = rule.nth;
    }
  }
  // An at-rule counts its point only once its own "after" point has passed.
  for (int i = 0; i < ruleCount; ++i)
    if (rules[i].kind == Kind::kAt && rules[i].after[0] && std::wcscmp(rules[i].after, name) == 0)
      rules[i].armed = true;
  ReleaseSRWLockExclusive(&lock);
  if (!command[0]) return;
  Fired(L"at", nth, name);
  if (std::wcsncmp(command, L"handshake:", 10) == 0) {
    wchar_t request[1100], done[1100];
    _snwprintf(request, 1099, L"%ls.request", command + 10);
    _snwprintf(done, 1099, L"%ls.done", command + 10);
    request[1099] = done[1099] = 0;
    HANDLE file = CreateFileW(request, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Fired(L"at-failed", nth, request);
      return;
    }
    CloseHandle(file);
    for (int waited = 0; waited < 30000; waited += 2) {
      if (GetFileAttributesW(done) != INVALID_FILE_ATTRIBUTES) return;
      Sleep(2);
    }
    Fired(L"at-failed", nth, done);
    return;
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    Fired(L"at-failed", nth, command);
    return;
  }
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

}  // namespace fileio
