// install.log's deferred lines: kept across the log's restart, written after it in
// one flush, a line with no room written at once.
#include "engine/install_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/read_file.h"

namespace {

std::string ReadLog() { return ReadFileBytes(kInstallLogPath); }

// The lines of the run before the uninstall data step (the reporter's at its start,
// a skipped record during it) outlive the step's fresh start and follow its lines,
// skipped records first; the payload's failures come last. Each is written once.
TEST(InstallLog, DeferredLinesFollowTheRestartOnce) {
  DeleteFileW(kInstallLogPath);
  DeferLogLine(DeferredGroup::kReporter, LogLine::kUsageEventSkipped, L"C:\\\x4e34\x65f6");
  InstallLog(InstallLog::kAppend).Write(LogLine::kCreateFileSucceed);  // an earlier run's line
  DeferLogLine(DeferredGroup::kSkippedRecord, LogLine::kPathTooLong, "data/a.bin");
  StartInstallLogAfresh();
  InstallLog(InstallLog::kStartAfresh).Write(LogLine::kUninstallDataPath, "C:\\D\\uninstall.dat");
  DeferLogLine(DeferredGroup::kPayloadFailure, LogLine::kPayloadIncomplete, "", 1, 141);
  DeferLogLine(DeferredGroup::kReporter, LogLine::kNotAsWritten, L"C:\\T\\Ver1A.tmp");
  WriteDeferredLogLines();
  WriteDeferredLogLines();
  EXPECT_EQ(ReadLog(),
            "C:\\D\\uninstall.dat\r\n"
            "path too long, skipped: data/a.bin\r\n"
            "usage event skipped, TEMP leads into the Windows directory: C:\\\xc1\xd9\xca\xb1\r\n"
            "not as written, not used: C:\\T\\Ver1A.tmp\r\n"
            "payload incomplete: 1 of 141 files not written\r\n");
  DeleteFileW(kInstallLogPath);
}

// A run with nothing deferred makes no log at its flush.
TEST(InstallLog, NothingDeferredMakesNoLog) {
  DeleteFileW(kInstallLogPath);
  WriteDeferredLogLines();
  EXPECT_EQ(ReadLog(), "<missing>");
}

// A line the queue has no room for is written at once, not lost; the lines kept
// before it are written at the flush.
TEST(InstallLog, ALineWithoutRoomIsWrittenAtOnce) {
  DeleteFileW(kInstallLogPath);
  for (int i = 0; i < LogQueue::kLines; ++i)
    DeferLogLine(DeferredGroup::kSkippedRecord, LogLine::kPathTooLong, "r");
  EXPECT_EQ(ReadLog(), "<missing>") << "a line with room was written before the flush";
  DeferLogLine(DeferredGroup::kReporter, LogLine::kNotAsWritten, L"C:\\T\\Ver1A.tmp");
  EXPECT_EQ(ReadLog(), "not as written, not used: C:\\T\\Ver1A.tmp\r\n");
  WriteDeferredLogLines();
  std::string want = "not as written, not used: C:\\T\\Ver1A.tmp\r\n";
  for (int i = 0; i < LogQueue::kLines; ++i) want += "path too long, skipped: r\r\n";
  EXPECT_EQ(ReadLog(), want);
  DeleteFileW(kInstallLogPath);
}

}  // namespace
