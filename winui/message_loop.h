// A thread's message loop with message filters (a chance to take a message
// before it is translated and dispatched, as a modeless dialog needs for its
// keyboard navigation) and idle handlers (run when the queue runs empty).
#pragma once
#include <windows.h>

namespace winui {

class MessageFilter {
 public:
  // True when the message was taken and must not be dispatched.
  virtual bool PreTranslateMessage(MSG* message) = 0;

 protected:
  ~MessageFilter() = default;
};

class IdleHandler {
 public:
  // True when the handler wants to be called again before the next message.
  virtual bool OnIdle() = 0;

 protected:
  ~IdleHandler() = default;
};

class MessageLoop {
 public:
  static constexpr int kMaxEntries = 16;

  MessageLoop() = default;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;
  virtual ~MessageLoop() = default;

  // False when the list is full or the entry is already registered.
  bool AddMessageFilter(MessageFilter* filter);
  bool RemoveMessageFilter(MessageFilter* filter);
  bool AddIdleHandler(IdleHandler* handler);
  bool RemoveIdleHandler(IdleHandler* handler);

  // Runs until WM_QUIT and returns its exit code.
  int Run();

 protected:
  // The filters in reverse order of registration; the first that takes the
  // message ends the round.
  virtual bool PreTranslateMessage(MSG* message);
  // Every idle handler once; true when one of them asked for more.
  virtual bool OnIdle(int idleCount);
  // Messages that do not end an idle period: the timer and mouse-move chatter
  // of an otherwise quiet queue.
  static bool IsIdleMessage(const MSG* message);

 private:
  template <typename T>
  static bool Add(T* (&list)[kMaxEntries], int& count, T* entry);
  template <typename T>
  static bool Remove(T* (&list)[kMaxEntries], int& count, T* entry);
  template <typename T>
  static bool Contains(T* const (&list)[kMaxEntries], int count, const T* entry);

  MessageFilter* filters_[kMaxEntries] = {};
  int filterCount_ = 0;
  IdleHandler* idleHandlers_[kMaxEntries] = {};
  int idleCount_ = 0;
};

}  // namespace winui
