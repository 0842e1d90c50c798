/*
 * Keeps the process-wide instance handle and a table from thread to message loop, both behind one
 * reader-writer lock. A thread adds and removes only its own loop, while GetMessageLoop can look
 * up another thread's. The loops are not owned: Term and RemoveMessageLoop just forget the
 * pointers.
 */
#include "winui/window_module.h"

namespace winui {

WindowModule windowModule;

bool WindowModule::Init(HINSTANCE instance) {
  AcquireSRWLockExclusive(&lock_);
  instance_ = instance;
  ReleaseSRWLockExclusive(&lock_);
  return instance != nullptr;
}

void WindowModule::Term() {
  AcquireSRWLockExclusive(&lock_);
  for (int i = 0; i < loopCount_; ++i) loops_[i] = {};
  loopCount_ = 0;
  instance_ = nullptr;
  ReleaseSRWLockExclusive(&lock_);
}

HINSTANCE WindowModule::instance() const {
  AcquireSRWLockShared(&lock_);
  HINSTANCE instance = instance_;
  ReleaseSRWLockShared(&lock_);
  // Before Init or after Term, the handle of the process's executable serves instead.
  return instance ? instance : GetModuleHandleW(nullptr);
}

bool WindowModule::AddMessageLoop(MessageLoop* loop) {
  if (!loop) return false;
  DWORD thread = GetCurrentThreadId();
  bool added = false;
  AcquireSRWLockExclusive(&lock_);
  bool present = false;
  for (int i = 0; i < loopCount_; ++i)
    if (loops_[i].threadId == thread) present = true;
  if (!present && loopCount_ < kMaxThreads) {
    loops_[loopCount_++] = {thread, loop};
    added = true;
  }
  ReleaseSRWLockExclusive(&lock_);
  return added;
}

bool WindowModule::RemoveMessageLoop() {
  DWORD thread = GetCurrentThreadId();
  bool removed = false;
  AcquireSRWLockExclusive(&lock_);
  for (int i = 0; i < loopCount_; ++i) {
    if (loops_[i].threadId != thread) continue;
    // Lookup is by thread id, so order does not matter and the last entry fills the gap: with
    // three, removing slot 0 moves slot 2 there and clears slot 2.
    loops_[i] = loops_[--loopCount_];
    loops_[loopCount_] = {};
    removed = true;
    break;
  }
  ReleaseSRWLockExclusive(&lock_);
  return removed;
}

MessageLoop* WindowModule::GetMessageLoop(DWORD threadId) const {
  MessageLoop* loop = nullptr;
  AcquireSRWLockShared(&lock_);
  for (int i = 0; i < loopCount_; ++i)
    if (loops_[i].threadId == threadId) loop = loops_[i].loop;
  ReleaseSRWLockShared(&lock_);
  return loop;
}

}  // namespace winui
