#include "engine/install_dir/directory_pins.h"

#include "engine/file_calls.h"
#include "engine/install_dir/final_path.h"

DirectoryPins::~DirectoryPins() {
  for (int i = 0; i < count_; ++i) CloseHandle(held_[i]);
}

int DirectoryPins::Pin(const wchar_t* dir) {
  PathW path;
  if (!dir || !path.assign(dir)) return count_;
  const size_t root = RootLength(path.c_str());
  const size_t end = path.length();
  for (size_t k = root; k <= end && count_ < kMaxDepth; ++k) {
    if (k < end && !IsSeparatorW(path[k])) continue;
    if (k == root || (k > 0 && IsSeparatorW(path[k - 1]))) continue;  // no folder ends here
    bool pinned = false;
    for (int i = 0; i < count_ && !pinned; ++i) pinned = length_[i] == k;
    if (pinned) continue;
    PathW prefix;
    if (!prefix.assign(path.c_str(), k)) break;
    // Sharing is weighed only between opens that ask for data access: listing
    // the folder is this one's. Reading and writing stay shared; deleting or
    // renaming the folder does not.
    HANDLE folder = fileio::Open(prefix.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS);
    if (folder == INVALID_HANDLE_VALUE) break;  // the rest does not exist yet
    held_[count_] = folder;
    length_[count_++] = k;
  }
  return count_;
}

HANDLE DirectoryPins::Deepest(size_t& length) const {
  int deepest = -1;
  for (int i = 0; i < count_; ++i)
    if (deepest < 0 || length_[i] > length_[deepest]) deepest = i;
  length = deepest < 0 ? 0 : length_[deepest];
  return deepest < 0 ? INVALID_HANDLE_VALUE : held_[deepest];
}
