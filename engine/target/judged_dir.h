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
  // Holds dir itself (right after the install made it, or a folder a link is
  // written into): a link standing in its place is not held, and the directory
  // counts as changed.
  bool HoldItself(const wchar_t* dir);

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
