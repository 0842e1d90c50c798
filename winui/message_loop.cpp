/*
 * Pumps a thread's messages, offering them to the registered filters before dispatch and running
 * idle handlers when the queue is empty. Filters and handlers sit in two fixed arrays that share
 * the same list templates. The arrays hold bare pointers, so an entry must be removed before its
 * object dies. Nothing here locks, so registration belongs on the loop's own thread.
 */
#include "winui/message_loop.h"

namespace winui {

template <typename T>
bool MessageLoop::Add(T* (&list)[kMaxEntries], int& count, T* entry) {
  if (!entry || count >= kMaxEntries || Contains(list, count, entry)) return false;
  list[count++] = entry;
  return true;
}

template <typename T>
bool MessageLoop::Remove(T* (&list)[kMaxEntries], int& count, T* entry) {
  for (int i = 0; i < count; ++i) {
    if (list[i] != entry) continue;
    // Closing the gap keeps registration order, which decides who is asked first: removing the
    // first of three moves the others to slots 0 and 1.
    for (int k = i + 1; k < count; ++k) list[k - 1] = list[k];
    list[--count] = nullptr;
    return true;
  }
  return false;
}

template <typename T>
bool MessageLoop::Contains(T* const (&list)[kMaxEntries], int count, const T* entry) {
  for (int i = 0; i < count; ++i)
    if (list[i] == entry) return true;
  return false;
}

bool MessageLoop::AddMessageFilter(MessageFilter* filter) {
  return Add(filters_, filterCount_, filter);
}
bool MessageLoop::RemoveMessageFilter(MessageFilter* filter) {
  return Remove(filters_, filterCount_, filter);
}
bool MessageLoop::AddIdleHandler(IdleHandler* handler) {
  return Add(idleHandlers_, idleCount_, handler);
}
bool MessageLoop::RemoveIdleHandler(IdleHandler* handler) {
  return Remove(idleHandlers_, idleCount_, handler);
}

bool MessageLoop::PreTranslateMessage(MSG* message) {
  // A filter may unregister itself or another one (a dialog destroyed while
  // handling the message), so walk a snapshot and skip entries that left.
  MessageFilter* snapshot[kMaxEntries];
  int count = filterCount_;
  for (int i = 0; i < count; ++i) snapshot[i] = filters_[i];
  for (int i = count - 1; i >= 0; --i) {
    if (!Contains(filters_, filterCount_, snapshot[i])) continue;
    if (snapshot[i]->PreTranslateMessage(message)) return true;
  }
  return false;
}

bool MessageLoop::OnIdle(int) {
  IdleHandler* snapshot[kMaxEntries];
  int count = idleCount_;
  for (int i = 0; i < count; ++i) snapshot[i] = idleHandlers_[i];
  bool more = false;
  for (int i = 0; i < count; ++i) {
    if (!Contains(idleHandlers_, idleCount_, snapshot[i])) continue;
    // A handler that asks for more does not end the round; the answers are only combined.
    if (snapshot[i]->OnIdle()) more = true;
  }
  return more;
}

bool MessageLoop::IsIdleMessage(const MSG* message) {
  switch (message->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case WM_TIMER:
    case 0x0118:  // the system's caret-blink timer message
      return false;
    default:
      return true;
  }
}

int MessageLoop::Run() {
  bool idle = true;
  int idleCount = 0;
  MSG message = {};
  for (;;) {
    // Peeking leaves the message queued for GetMessageW. Idle rounds repeat until a message
    // arrives or no handler wants more; after that GetMessageW blocks.
    while (idle && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) continue;  // an invalid window filter; nothing to dispatch
    if (!got) break;
    if (!PreTranslateMessage(&message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // A key press starts a new idle period with the count back at 0; a timer message leaves idle
    // as it was, so a finished period stays finished.
    if (IsIdleMessage(&message)) {
      idle = true;
      idleCount = 0;
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace winui
