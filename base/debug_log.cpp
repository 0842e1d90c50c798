#include "base/debug_log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<DebugLogSink> sink{nullptr};
}  // namespace

void DebugLog(const char* format, ...) {
  constexpr char kPrefix[] = "DVInstall: ";
  char line[512];
  const int prefix = static_cast<int>(sizeof kPrefix) - 1;
  std::memcpy(line, kPrefix, prefix);
  va_list args;
  va_start(args, format);
  // Room is kept for the line feed and the terminating zero; a longer line is cut.
  int written = vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
  va_end(args);
  if (written < 0) written = 0;
  int end = prefix + written;
  if (end > static_cast<int>(sizeof line) - 2) end = static_cast<int>(sizeof line) - 2;
  line[end] = '\n';
  line[end + 1] = '\0';
  if (DebugLogSink to = sink.load(std::memory_order_acquire))
    to(line);
  else
    // The narrow form: Wine traces it on its debugstr channel, the wide one it does not.
    OutputDebugStringA(line);
}

DebugLogSink SetDebugLogSink(DebugLogSink to) {
  return sink.exchange(to, std::memory_order_acq_rel);
}
