// The run's deferred install.log lines. The uninstall data step starts the log
// afresh; a line that must come after that restart (one of the run before it, or
// one that has to follow those) waits here and is written with the others in one
// flush. Platform-free: the queue keeps each line with a copy of its text in room
// of its own, and the order a flush writes them in; the log unit (install_log.h)
// owns the run's one queue, guards it and writes it.
#pragma once
#include <cstddef>

enum class LogLine;

// The lines a flush writes, group by group in this order; within a group, in the
// order they came.
enum class DeferredGroup {
  kSkippedRecord,   // a payload, removal or command path too long (engine/worker.cpp)
  kReporter,        // the usage reporter's lines (startup/usage_event.cpp)
  kPayloadFailure,  // the payload's failures, told after the directory was asked
};
constexpr int kDeferredGroups = 3;

// Where a flush writes its lines (install.log: InstallLog).
class LogSink {
 public:
  virtual void Write(LogLine line, const char* text, long number, long number2) = 0;

 protected:
  ~LogSink() = default;
};

class LogQueue {
 public:
  // Room for every line a run defers (every payload file's failure and its path too
  // long, every removal and command record, the reporter's few), each text at the
  // longest a path can be; install_log.cpp checks it against the release's lists.
  static constexpr int kLines = 512;
  static constexpr size_t kTextBytes = 128 * 1024;

  // Keeps the line with a copy of its text (null: empty). False when the queue has
  // no room left for the line or its text: nothing is kept, and the caller writes
  // the line at once rather than losing it.
  [[nodiscard]] bool Add(DeferredGroup group, LogLine line, const char* text, long number = 0,
                         long number2 = 0);

  bool empty() const { return count_ == 0; }

  // Every line kept, to out in the groups' order, and the queue emptied: each line is
  // written once.
  void Flush(LogSink& out);

 private:
  struct Entry {
    DeferredGroup group;
    LogLine line;
    size_t text;  // where its text starts in text_
    long number, number2;
  };
  Entry entry_[kLines];
  char text_[kTextBytes];
  int count_ = 0;
  size_t used_ = 0;
};
