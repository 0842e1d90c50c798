// The install directory as the worker judged it, held open from its judgement to
// the end of the install: the guard every act below it asks at its last moment.
// The directory is known by what the file system calls it (volume and file
// index), not by its name: when the name no longer leads to the held directory (it
// was renamed, or replaced by a link to somewhere else), the directory has changed
// under the install, and the install stops writing there.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "engine/file_ops.h"

class JudgedDir final : public PlaceGuard {
 public:
  JudgedDir() = default;
  ~JudgedDir();
  JudgedDir(const JudgedDir&) = delete;
  JudgedDir& operator=(const JudgedDir&) = delete;

  // Holds dir, as the judgement followed it, when it exists; false (nothing held)
  // when it does not exist yet.
  bool HoldExisting(const wchar_t* dir);
  // Holds dir itself (right after the install made it, a folder a link is written
  // into), reached from the open folder `root`, which dir's first `start`
  // characters name, one folder at a time below its parent's handle
  // (OpenFolderChain): a link standing at any folder's name on the way, not only
  // at the last, is not held, and the directory counts as changed. With `make`,
  // the folders missing are made so (recorded in `made`, when not null); one that
  // cannot be made, or a file in the way, is no change: nothing is held. dir
  // and root the same folder (start its length): root itself is held.
  bool HoldBelow(HANDLE root, const wchar_t* dir, size_t start, bool make, MadeChain* made);

  // The directory's name still leads to the held directory. Before anything is
  // held there is nothing that could have changed. Once no, always no.
  bool Still() override;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool changed() const { return changed_; }
  HANDLE handle() const { return handle_; }

 private:
  bool Take(HANDLE handle);

  PathW path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  FileIdentity identity_ = {};
  bool changed_ = false;
};
