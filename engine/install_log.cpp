#include "engine/install_log.h"

#include <windows.h>
#include <share.h>

#include "base/fixed_str.h"
#include "base/text.h"
#include "manifest/manifest.h"

namespace {

// Every line of install.log. The arguments go in the order text, number,
// number2; each format takes a leading part of them.
struct LineFormat {
  LogLine line;
  // Chooses the output call in Write, so it must agree with the conversions in format: %s takes
  // the text, %ld a long. The compiler cannot check the pair, because the format is not a literal
  // in that call.
  enum Arguments { kNone, kText, kNumber, kTextNumber, kNumbers } arguments;
  const char* format;
};

constexpr LineFormat kFormats[] = {
    {LogLine::kUninstallDataTooLong, LineFormat::kNone, "path too long, uninstall.dat skipped"},
    {LogLine::kPathFileExists, LineFormat::kNone, "path file exit"},
    {LogLine::kUninstallDataPath, LineFormat::kText, "%s"},
    {LogLine::kOpenFailed, LineFormat::kNone, "open failed"},
    {LogLine::kCreateFileSucceed, LineFormat::kNone, "create file succeed"},
    {LogLine::kWriteFailed, LineFormat::kNone, "write failed"},
    {LogLine::kErrorCode, LineFormat::kNumber, "error code   %ld"},
    {LogLine::kCreateKeyError, LineFormat::kNumber, "create key error %ld"},
    {LogLine::kSetKeyError, LineFormat::kNumber, "set key error %ld"},
    {LogLine::kValueData, LineFormat::kText, "value data: %s"},
    {LogLine::kValueLength, LineFormat::kNumber, "len :%ld"},
    {LogLine::kValueSkipped, LineFormat::kText, "value skipped, path too long: %s"},
    {LogLine::kDirectoryFailed, LineFormat::kTextNumber, "%s   %ld"},
    {LogLine::kPathTooLong, LineFormat::kText, "path too long, skipped: %s"},
    {LogLine::kPayloadNotWritten, LineFormat::kTextNumber, "payload file not written: %s   %ld"},
    {LogLine::kPayloadIncomplete, LineFormat::kNumbers,
     "payload incomplete: %ld of %ld files not written"},
    {LogLine::kPayloadGone, LineFormat::kText, "payload file not as written at the end: %s"},
    {LogLine::kNotAsWritten, LineFormat::kText, "not as written, not used: %s"},
    {LogLine::kSalesIdNotWritten, LineFormat::kText, "sales identifier not written: %s"},
    {LogLine::kTargetChanged, LineFormat::kText,
     "install directory changed during install, stopped: %s"},
    {LogLine::kUsageEventSkipped, LineFormat::kText,
     "usage event skipped, TEMP leads into the Windows directory: %s"},
    {LogLine::kPackageDamaged, LineFormat::kText, "package damaged: %s"},
    {LogLine::kPackageReadError, LineFormat::kTextNumber, "installer file not readable: %s   %ld"},
    // Written only by a compressed payload (payload_source.h).
    {LogLine::kPayloadDataDamaged, LineFormat::kNumbers, "payload data damaged: frame %ld of %ld"},
};

const LineFormat* FindFormat(LogLine line) {
  for (const LineFormat& f : kFormats)
    if (f.line == line) return &f;
  return nullptr;
}

}  // namespace

InstallLog::InstallLog(Mode mode)
    // Text mode stores each line feed as CR LF; no sharing is denied, so other
    // writers and readers may open the file at the same time.
    : file_(_wfsopen(kInstallLogPath, mode == kStartAfresh ? L"wt" : L"at", _SH_DENYNO)) {}

InstallLog::~InstallLog() {
  if (file_) std::fclose(file_);
}

void InstallLog::Write(LogLine line, const char* text, long number, long number2) {
  const LineFormat* f = FindFormat(line);
  // A line with no row in kFormats is dropped silently, just as when the file did not open, so a
  // new LogLine needs its row there.
  if (!file_ || !f) return;
  switch (f->arguments) {
    case LineFormat::kNone: std::fputs(f->format, file_); break;
    // The text is an argument, so a percent sign in a path is printed as it stands. Null becomes
    // an empty text, since %s must not get a null pointer.
    case LineFormat::kText: std::fprintf(file_, f->format, text ? text : ""); break;
    case LineFormat::kNumber: std::fprintf(file_, f->format, number); break;
    case LineFormat::kTextNumber: std::fprintf(file_, f->format, text ? text : "", number); break;
    case LineFormat::kNumbers: std::fprintf(file_, f->format, number, number2); break;
  }
  std::fputc('\n', file_);
}

namespace {

// A text that does not fit 4096 bytes is replaced by a marker rather than cut
// inside a double-byte character.
void NarrowLogText(const wchar_t* text, FixedStr<4096>& narrow) {
  if (WideToGbk(text, narrow) == WideToGbkResult::kTooLong && !narrow.assign("(text too long)"))
    narrow.clear();
}

}  // namespace

void InstallLog::Write(LogLine line, const wchar_t* text, long number) {
  FixedStr<4096> narrow;
  NarrowLogText(text, narrow);
  Write(line, narrow.c_str(), number);
}

namespace {
// The worker's thread and the usage reporter's (the wizard's) both defer lines.
LogQueue deferred;
SRWLOCK deferredLock = SRWLOCK_INIT;
// Every line a run can defer: each payload file's failure and its path too long,
// the frame line and the summary, every removal and command record (each text a
// record or a path, at most kRecordSize bytes), the reporter's lines (at most three
// events, two lines each, a path in code page 936).
constexpr int kRecordLines = 2 * kPayloadCount + kRemovalCount + 2;
constexpr int kReporterLines = 6;
static_assert(LogQueue::kLines >= kRecordLines + 2 + kReporterLines,
              "every deferred line of a run fits the queue");
static_assert(LogQueue::kTextBytes >=
                  kRecordLines * kRecordSize + kReporterLines * 2 * PathW::kCapacity,
              "every deferred line's text fits the queue");
}  // namespace

void DeferLogLine(DeferredGroup group, LogLine line, const char* text, long number,
                  long number2) {
  AcquireSRWLockExclusive(&deferredLock);
  const bool kept = deferred.Add(group, line, text, number, number2);
  ReleaseSRWLockExclusive(&deferredLock);
  // More than a run defers cannot come; were it to, the line is written now rather
  // than not at all.
  if (!kept) InstallLog().Write(line, text, number, number2);
}

void DeferLogLine(DeferredGroup group, LogLine line, const wchar_t* text) {
  FixedStr<4096> narrow;
  NarrowLogText(text, narrow);
  DeferLogLine(group, line, narrow.c_str());
}

void WriteDeferredLogLines() {
  AcquireSRWLockExclusive(&deferredLock);
  // A run with nothing deferred opens (and makes) no log here.
  if (!deferred.empty()) {
    InstallLog log;
    deferred.Flush(log);
  }
  ReleaseSRWLockExclusive(&deferredLock);
}

void StartInstallLogAfresh() {
  // An earlier run's file is emptied; a run with nothing to say makes none.
  HANDLE log = CreateFileW(kInstallLogPath, GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
}

void AppendInstallLog(const wchar_t* path, long errorCode) {
  // The temporary closes the file at the end of this statement. Error 5 for C:\App gives "C:\App
  // 5".
  InstallLog(InstallLog::kAppend).Write(LogLine::kDirectoryFailed, path, errorCode);
}
