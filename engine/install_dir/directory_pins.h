// The install directory and every folder above it held open, from the worker's
// judgement of the directory to its end, without sharing deletion: on Windows
// nobody can then rename, move or delete any of them while the install writes
// there, so the directory judged stays the directory written. (Its contents stay
// free: the install itself replaces and removes entries below it.) Wine keeps
// this between its own processes only.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

class DirectoryPins {
 public:
  DirectoryPins() = default;
  ~DirectoryPins();
  DirectoryPins(const DirectoryPins&) = delete;
  DirectoryPins& operator=(const DirectoryPins&) = delete;

  // Pins every existing folder of dir, from the first below the drive or share
  // root to dir itself, that is not pinned yet; a folder made since an earlier
  // call is pinned by the next. The number of folders pinned so far.
  int Pin(const wchar_t* dir);

  // The deepest folder pinned (held since the judgement, as it was followed then)
  // and, in `length`, how many characters of dir name it; INVALID_HANDLE_VALUE
  // when none is.
  HANDLE Deepest(size_t& length) const;

 private:
  static constexpr int kMaxDepth = 128;  // a 259-character path has fewer folders
  HANDLE held_[kMaxDepth] = {};
  size_t length_[kMaxDepth] = {};  // the prefix of dir each handle names
  int count_ = 0;
};
