#include "engine/install_log.h"

#include <windows.h>
#include <share.h>

#include "base/text.h"

FILE* OpenInstallLog(bool truncate) {
  // Text mode stores each line feed as CR LF; no sharing is denied, so other
  // writers and readers may open the file at the same time.
  return _wfsopen(kInstallLogPath, truncate ? L"wt" : L"at", _SH_DENYNO);
}

void LogLineA(FILE* log, const char* text) {
  if (!log) return;
  std::fputs(text, log);
  std::fputc('\n', log);
}

void LogLineW(FILE* log, const wchar_t* text) {
  if (!log) return;
  // A line whose text does not fit 4096 bytes is replaced by a marker rather
  // than cut inside a double-byte character.
  FixedStr<4096> narrow;
  if (WideToGbk(text, narrow) == WideToGbkResult::kTooLong) narrow.assign("(text too long)");
  LogLineA(log, narrow.c_str());
}

void AppendInstallLog(const wchar_t* path, long errorCode) {
  FILE* log = OpenInstallLog(false);
  if (!log) return;
  if (!std::ferror(log)) {
    FixedStr<4096> narrow;
    if (WideToGbk(path, narrow) == WideToGbkResult::kTooLong) narrow.assign("(path too long)");
    std::fprintf(log, "%s   %ld\n", narrow.c_str(), errorCode);
  }
  std::fclose(log);
}
