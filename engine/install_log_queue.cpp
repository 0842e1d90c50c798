#include "engine/install_log_queue.h"

#include <cstring>

bool LogQueue::Add(DeferredGroup group, LogLine line, const char* text, long number,
                   long number2) {
  if (!text) text = "";
  const size_t size = std::strlen(text) + 1;
  if (count_ >= kLines || size > kTextBytes - used_) return false;
  std::memcpy(text_ + used_, text, size);
  entry_[count_++] = {group, line, used_, number, number2};
  used_ += size;
  return true;
}

void LogQueue::Flush(LogSink& out) {
  for (int g = 0; g < kDeferredGroups; ++g) {
    for (int i = 0; i < count_; ++i) {
      const Entry& e = entry_[i];
      if (static_cast<int>(e.group) == g) out.Write(e.line, text_ + e.text, e.number, e.number2);
    }
  }
  count_ = 0;
  used_ = 0;
}
