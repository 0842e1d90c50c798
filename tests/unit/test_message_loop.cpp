/*
 * Drives a real message loop on the test's own thread, using posted thread messages and a quit
 * code that Run returns. Two small helpers record what the loop calls: a filter that can take
 * probe messages or unregister itself, and an idle handler that ends the loop. The tests queue
 * their messages before calling Run, because Run blocks until a quit message arrives. The last
 * test registers loops from two threads with the global windowModule and uses events to fix the
 * order of steps.
 */
#include "winui/message_loop.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "winui/window_module.h"

namespace {

// A value in the application's private range, so the filter ignores messages that the system
// posts.
constexpr UINT kProbe = WM_APP + 7;

class RecordingFilter : public winui::MessageFilter {
 public:
  // Records first, then leaves, then answers, so a probe is noted even when the filter unregisters
  // during that call. Returning true keeps the message from older filters.
  bool PreTranslateMessage(MSG* message) override {
    if (message->message == kProbe) seen.push_back(static_cast<int>(message->wParam));
    if (loopToLeave && message->message == kProbe) loopToLeave->RemoveMessageFilter(this);
    return takeProbes && message->message == kProbe;
  }
  std::vector<int> seen;
  bool takeProbes = false;
  winui::MessageLoop* loopToLeave = nullptr;
};

class CountingIdle : public winui::IdleHandler {
 public:
  bool OnIdle() override {
    ++calls;
    // Once the queue has run dry, end the loop.
    PostQuitMessage(7);
    return false;
  }
  int calls = 0;
};

TEST(MessageLoop, FiltersSeeMessagesNewestFirstUntilOneTakesIt) {
  winui::MessageLoop loop;
  RecordingFilter older, newer;
  newer.takeProbes = true;
  ASSERT_TRUE(loop.AddMessageFilter(&older));
  ASSERT_TRUE(loop.AddMessageFilter(&newer));
  EXPECT_FALSE(loop.AddMessageFilter(&newer));  // registered once only
  // Windows delivers the quit message only after the posted messages are drained, so the probe is
  // handled before Run returns 3.
  PostThreadMessageW(GetCurrentThreadId(), kProbe, 1, 0);
  PostQuitMessage(3);
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_EQ(newer.seen, std::vector<int>{1});
  EXPECT_TRUE(older.seen.empty());
}

// A filter that unregisters itself while handling a message is not called
// again, and the others still are.
TEST(MessageLoop, FilterMayLeaveDuringItsOwnCall) {
  winui::MessageLoop loop;
  RecordingFilter stays, leaves;
  leaves.loopToLeave = &loop;
  loop.AddMessageFilter(&stays);
  loop.AddMessageFilter(&leaves);
  PostThreadMessageW(GetCurrentThreadId(), kProbe, 1, 0);
  PostThreadMessageW(GetCurrentThreadId(), kProbe, 2, 0);
  PostQuitMessage(0);
  // Probe 1 reaches both filters, although the newer one removes itself midway through that pass;
  // probe 2 reaches only the one that stayed.
  loop.Run();
  EXPECT_EQ(leaves.seen, std::vector<int>{1});
  EXPECT_EQ(stays.seen, (std::vector<int>{1, 2}));
}

TEST(MessageLoop, IdleHandlersRunWhenTheQueueIsEmpty) {
  winui::MessageLoop loop;
  CountingIdle idle;
  ASSERT_TRUE(loop.AddIdleHandler(&idle));
  // Nothing is queued, so the quit code 7 can only come from OnIdle.
  EXPECT_EQ(loop.Run(), 7);
  EXPECT_GE(idle.calls, 1);
  EXPECT_TRUE(loop.RemoveIdleHandler(&idle));
  EXPECT_FALSE(loop.RemoveIdleHandler(&idle));
}

TEST(MessageLoop, ListsAreBoundedAndRefuseWhenFull) {
  winui::MessageLoop loop;
  // The extra entry is a distinct object, so its refusal comes from the full list and not from the
  // duplicate check.
  RecordingFilter filters[winui::MessageLoop::kMaxEntries + 1];
  for (int i = 0; i < winui::MessageLoop::kMaxEntries; ++i)
    EXPECT_TRUE(loop.AddMessageFilter(&filters[i]));
  EXPECT_FALSE(loop.AddMessageFilter(&filters[winui::MessageLoop::kMaxEntries]));
}

// Shared by both threads: the worker fills in threadId and added before it signals registered, and
// the test reads them only after that wait.
struct ThreadProbe {
  winui::MessageLoop loop;
  DWORD threadId = 0;
  bool added = false;
  HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

DWORD WINAPI RegisterOnOwnThread(void* param) {
  auto* probe = static_cast<ThreadProbe*>(param);
  probe->threadId = GetCurrentThreadId();
  probe->added = winui::windowModule.AddMessageLoop(&probe->loop);
  SetEvent(probe->registered);
  // Keeps the registration alive while the test looks it up; the timeout lets the thread end even
  // if release is never signalled.
  WaitForSingleObject(probe->release, 5000);
  winui::windowModule.RemoveMessageLoop();
  return 0;
}

// Each UI thread finds its own loop; a second loop for the same thread is refused.
TEST(WindowModule, KeepsOneMessageLoopPerThread) {
  winui::MessageLoop mine, another;
  ASSERT_TRUE(winui::windowModule.AddMessageLoop(&mine));
  EXPECT_FALSE(winui::windowModule.AddMessageLoop(&another));

  ThreadProbe probe;
  HANDLE thread = CreateThread(nullptr, 0, RegisterOnOwnThread, &probe, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(probe.registered, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.added);
  EXPECT_EQ(winui::windowModule.GetMessageLoop(), &mine);
  EXPECT_EQ(winui::windowModule.GetMessageLoop(probe.threadId), &probe.loop);
  SetEvent(probe.release);
  // The worker unregisters before it exits, so waiting for its end makes the null lookup below
  // reliable and keeps probe alive while it is in use.
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  CloseHandle(probe.registered);
  CloseHandle(probe.release);
  EXPECT_EQ(winui::windowModule.GetMessageLoop(probe.threadId), nullptr);

  // The module is global and the loop is a local, so the entry must go before the test returns.
  EXPECT_TRUE(winui::windowModule.RemoveMessageLoop());
  EXPECT_EQ(winui::windowModule.GetMessageLoop(), nullptr);
  EXPECT_FALSE(winui::windowModule.RemoveMessageLoop());
}

}  // namespace
