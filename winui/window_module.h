// The window library's module object: the instance whose resources and window
// classes the windows use, and the message loop of each UI thread, so that a
// window created on a thread can register its filter and idle handler with
// that thread's loop.
#pragma once
#include <windows.h>

#include "winui/message_loop.h"

namespace winui {

class WindowModule {
 public:
  static constexpr int kMaxThreads = 16;

  bool Init(HINSTANCE instance);
  void Term();

  // The instance given to Init; before Init, the executable's own module.
  HINSTANCE instance() const;

  // Registers the loop of the calling thread; false when that thread already
  // has one or the table is full.
  bool AddMessageLoop(MessageLoop* loop);
  bool RemoveMessageLoop();
  MessageLoop* GetMessageLoop(DWORD threadId = GetCurrentThreadId()) const;

 private:
  struct Entry {
    DWORD threadId;
    MessageLoop* loop;
  };
  HINSTANCE instance_ = nullptr;
  // An SRW lock needs no set-up, so the table works even before Init.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  Entry loops_[kMaxThreads] = {};
  int loopCount_ = 0;
};

extern WindowModule windowModule;

}  // namespace winui
