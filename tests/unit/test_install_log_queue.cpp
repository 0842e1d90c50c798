#include "engine/install_log_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/install_log.h"

namespace {

// What a flush wrote, one "line|text|number|number2" each.
class Recorded final : public LogSink {
 public:
  void Write(LogLine line, const char* text, long number, long number2) override {
    lines.push_back(std::to_string(static_cast<int>(line)) + "|" + text + "|" +
                    std::to_string(number) + "|" + std::to_string(number2));
  }
  std::vector<std::string> lines;
};

std::string Line(LogLine line, const std::string& text, long number = 0, long number2 = 0) {
  return std::to_string(static_cast<int>(line)) + "|" + text + "|" + std::to_string(number) + "|" +
         std::to_string(number2);
}

using G = DeferredGroup;

// The queue is large (its texts' room): one per test, off the stack.
std::unique_ptr<LogQueue> NewQueue() { return std::make_unique<LogQueue>(); }

// Lines come in any order of their groups (the reporter's at the start of the run,
// the skipped records during it, the payload's failures at their step): the flush
// writes the skipped records, then the reporter's lines, then the payload's, each
// group in the order its lines came, with their numbers.
TEST(LogQueue, FlushWritesGroupByGroupEachInItsOrder) {
  auto q = NewQueue();
  ASSERT_TRUE(q->Add(G::kReporter, LogLine::kUsageEventSkipped, "C:\\Windows\\Temp2"));
  ASSERT_TRUE(q->Add(G::kSkippedRecord, LogLine::kPathTooLong, "data/a.bin"));
  ASSERT_TRUE(q->Add(G::kPayloadFailure, LogLine::kPayloadDataDamaged, "", 3, 9));
  ASSERT_TRUE(q->Add(G::kReporter, LogLine::kNotAsWritten, "C:\\Temp\\Ver1A.tmp"));
  ASSERT_TRUE(q->Add(G::kSkippedRecord, LogLine::kPathTooLong, "log/"));
  ASSERT_TRUE(q->Add(G::kPayloadFailure, LogLine::kPayloadNotWritten, "C:\\D\\x.dll", 5));
  ASSERT_TRUE(q->Add(G::kPayloadFailure, LogLine::kPayloadIncomplete, nullptr, 1, 141));
  Recorded out;
  q->Flush(out);
  const std::vector<std::string> want = {
      Line(LogLine::kPathTooLong, "data/a.bin"),
      Line(LogLine::kPathTooLong, "log/"),
      Line(LogLine::kUsageEventSkipped, "C:\\Windows\\Temp2"),
      Line(LogLine::kNotAsWritten, "C:\\Temp\\Ver1A.tmp"),
      Line(LogLine::kPayloadDataDamaged, "", 3, 9),
      Line(LogLine::kPayloadNotWritten, "C:\\D\\x.dll", 5),
      Line(LogLine::kPayloadIncomplete, "", 1, 141),
  };
  EXPECT_EQ(out.lines, want);
}

// The texts are the queue's own copies: the producer's buffer may be gone or reused
// before the flush.
TEST(LogQueue, KeepsItsOwnCopyOfEachText) {
  auto q = NewQueue();
  std::string buffer = "C:\\Temp\\Ver1A.tmp";
  ASSERT_TRUE(q->Add(G::kReporter, LogLine::kNotAsWritten, buffer.c_str()));
  buffer.assign("C:\\Temp\\Ver2B.tmp");
  ASSERT_TRUE(q->Add(G::kReporter, LogLine::kNotAsWritten, buffer.c_str()));
  buffer.assign(buffer.size(), 'x');
  Recorded out;
  q->Flush(out);
  const std::vector<std::string> want = {Line(LogLine::kNotAsWritten, "C:\\Temp\\Ver1A.tmp"),
                                         Line(LogLine::kNotAsWritten, "C:\\Temp\\Ver2B.tmp")};
  EXPECT_EQ(out.lines, want);
}

// A flush writes each line once: the queue is empty after it, a second flush writes
// nothing, and lines that come after it are the next flush's alone.
TEST(LogQueue, EachLineIsWrittenOnce) {
  auto q = NewQueue();
  ASSERT_TRUE(q->Add(G::kSkippedRecord, LogLine::kPathTooLong, "a"));
  EXPECT_FALSE(q->empty());
  Recorded first;
  q->Flush(first);
  EXPECT_EQ(first.lines.size(), 1u);
  EXPECT_TRUE(q->empty());
  Recorded none;
  q->Flush(none);
  EXPECT_TRUE(none.lines.empty());
  ASSERT_TRUE(q->Add(G::kReporter, LogLine::kNotAsWritten, "b"));
  Recorded later;
  q->Flush(later);
  EXPECT_EQ(later.lines, std::vector<std::string>{Line(LogLine::kNotAsWritten, "b")});
}

// Bounded by lines and by its texts' room: a line with no room is refused whole
// (for the caller to write at once), every line kept before it is still written,
// in its place, and a line that still fits after a refused one is kept. After a
// flush the whole room is there again.
TEST(LogQueue, BoundsRefuseALineWithoutLosingAnother) {
  struct Row {
    const char* name;
    size_t textLength;  // each line's text
  } rows[] = {
      {"lines full", 3},
      {"texts' room full", 259},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto q = NewQueue();
    const std::string text(r.textLength, 'p');
    int kept = 0;
    while (kept < LogQueue::kLines + 1 &&
           q->Add(G::kPayloadFailure, LogLine::kPayloadNotWritten, text.c_str(), kept))
      ++kept;
    ASSERT_LE(kept, LogQueue::kLines);
    const bool textsEndFirst = (r.textLength + 1) * LogQueue::kLines > LogQueue::kTextBytes;
    if (textsEndFirst) {
      EXPECT_LT(kept, LogQueue::kLines) << "the texts' room ends first";
      EXPECT_GE((kept + 1) * (r.textLength + 1), LogQueue::kTextBytes) << "room left unused";
      // A shorter text may still fit where the long one did not.
      EXPECT_TRUE(q->Add(G::kSkippedRecord, LogLine::kPathTooLong, ""));
    } else {
      EXPECT_EQ(kept, LogQueue::kLines);
      EXPECT_FALSE(q->Add(G::kSkippedRecord, LogLine::kPathTooLong, ""));
    }
    EXPECT_FALSE(q->Add(G::kReporter, LogLine::kNotAsWritten, text.c_str()));
    Recorded out;
    q->Flush(out);
    size_t first = 0;
    if (out.lines.size() > static_cast<size_t>(kept)) {
      EXPECT_EQ(out.lines[0], Line(LogLine::kPathTooLong, "")) << "the skipped record first";
      first = 1;
    }
    ASSERT_EQ(out.lines.size() - first, static_cast<size_t>(kept));
    for (int i = 0; i < kept; ++i)
      EXPECT_EQ(out.lines[first + i], Line(LogLine::kPayloadNotWritten, text, i)) << "line " << i;
    // Emptied: the room is whole again.
    for (int i = 0; i < kept; ++i)
      ASSERT_TRUE(q->Add(G::kPayloadFailure, LogLine::kPayloadNotWritten, text.c_str(), i));
  }
}

}  // namespace
