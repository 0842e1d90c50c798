// install.log: the plain-text trace at the fixed path C:\Windows\install.log,
// written in text mode (line feed stored as CR LF), code page 936, opened and
// closed around each writer's lines. Every line the installer writes has its
// format in one table (install_log.cpp).
#pragma once
#include <cstdio>

#include "engine/install_log_queue.h"

constexpr const wchar_t* kInstallLogPath = L"C:\\Windows\\install.log";

enum class LogLine {
  // Uninstall data (the step starts the log afresh).
  kUninstallDataTooLong,  // path too long, uninstall.dat skipped
  kPathFileExists,        // path file exit
  kUninstallDataPath,     // <text>
  kOpenFailed,            // open failed
  kCreateFileSucceed,     // create file succeed
  kWriteFailed,           // write failed
  kErrorCode,             // error code   <number>
  // Registry writes.
  kCreateKeyError,        // create key error <number>
  kSetKeyError,           // set key error <number>
  kValueData,             // value data: <text>
  kValueLength,           // len :<number>
  kValueSkipped,          // value skipped, path too long: <text>
  // Directories and payload.
  kDirectoryFailed,       // <text>   <number>
  kPathTooLong,           // path too long, skipped: <text>
  kPayloadNotWritten,     // payload file not written: <text>   <number>
  kPayloadIncomplete,     // payload incomplete: <number> of <number2> files not written
  kPayloadGone,           // payload file not as written at the end: <text>
  // A program or library the installer wrote, changed before its use.
  kNotAsWritten,          // not as written, not used: <text>
  kSalesIdNotWritten,     // sales identifier not written: <text>
  // The install directory's name no longer leads to the directory the install
  // judged and held: the install stopped writing there.
  kTargetChanged,         // install directory changed during install, stopped: <text>
  // The usage reporter.
  kUsageEventSkipped,     // usage event skipped, TEMP leads into the Windows directory: <text>
  // The installer's own resources differ from its digest table: nothing was changed.
  kPackageDamaged,        // package damaged: <text>
  kPackageReadError,      // installer file not readable: <text>   <number>
  // A compressed payload (scripts/build --compress) whose stored bytes fail the
  // codec's checksum; only such a build writes the line.
  kPayloadDataDamaged,    // payload data damaged: frame <number> of <number2>
};

// One writer's lines: opens the log for appending (or, with kStartAfresh, from
// empty) and closes it when it goes. A log that cannot be opened takes no lines;
// the writer's work goes on.
class InstallLog final : public LogSink {
 public:
  enum Mode { kAppend, kStartAfresh };
  explicit InstallLog(Mode mode = kAppend);
  ~InstallLog();
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;

  // text is code page 936; a UTF-16 text is converted to it.
  void Write(LogLine line, const char* text = "", long number = 0, long number2 = 0) override;
  void Write(LogLine line, const wchar_t* text, long number = 0);
  void Write(LogLine line, long number, long number2 = 0) { Write(line, "", number, number2); }

 private:
  FILE* file_;
};

// The run's one queue of lines that must follow the log's restart
// (install_log_queue.h): a path too long, the usage reporter's lines, the payload's
// failures. WriteDeferredLogLines writes them, after the uninstall data step (or its
// fresh start when the step did not run) at the plan's step, or as the run ends
// (Run::End, startup/run.h) for an install that stopped before it or never came;
// lines deferred after that go as the run ends. Either thread may defer; a line
// the queue has no room for is written at once.
void DeferLogLine(DeferredGroup group, LogLine line, const char* text, long number = 0,
                  long number2 = 0);
void DeferLogLine(DeferredGroup group, LogLine line, const wchar_t* text);
void WriteDeferredLogLines();

// An install that stops before its uninstall data step starts the log afresh
// itself (an earlier run's file emptied, none made): after the run it holds that
// run's lines only.
void StartInstallLogAfresh();

// One line for a directory that could not be created: the path, three blanks,
// the error code in signed decimal.
void AppendInstallLog(const wchar_t* path, long errorCode);
