// Programs and libraries the installer wrote are loaded and started only as the
// bytes it wrote. Between the write and the use another local user can replace
// the file (a folder below the drive root, the user's TEMP): the file is opened
// again sharing reading only, so nobody can write, delete or rename it while it
// is held, its bytes are checked against the resource through that handle, and
// it is loaded or started while the handle is held. Anything else is refused
// (the caller writes the install.log line); the install goes on.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // True when path holds exactly the bytes of resource (id, type) of the
  // installer's own module (a missing resource: an empty file); the file stays
  // held until this object goes. False otherwise.
  [[nodiscard]] bool Hold(const wchar_t* path, WORD id, const wchar_t* type);

  // True when the held file's path still names the held file itself.
  bool StillAtItsPath() const;

  // True when the held file still has the resource's bytes, read again through
  // the held handle. Windows refuses every writer while it is held; a system that
  // does not (Wine, for a program outside it) may have let one in since Hold.
  bool BytesStill() const;

  const wchar_t* path() const { return path_.c_str(); }

 private:
  bool SameAsResource(HANDLE file) const;

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  PathW path_;
  WORD id_ = 0;
  const wchar_t* type_ = L"";
};

// The one way the installer runs a program it wrote (the reporter copy, the
// event program, the icon tool, the client): path is held as the bytes of
// resource (id, type) from the check until the process runs, which is created
// suspended and resumed only while its path still names the held file; a new
// console, the normal show state, at most waitMs of waiting (0: none). Before it
// is resumed its bytes are read once more through the held handle. A null
// commandLine: the program's path alone, as Windows then uses it. False when it
// was not run for being another file than the one written (the caller writes
// the install.log line, now or after the log starts afresh); a program that
// cannot be started at all is passed over, as every bounded child is.
bool RunWrittenProgram(const wchar_t* path, WORD id, const wchar_t* type,
                       const wchar_t* commandLine, DWORD waitMs);

// The resource id of the payload file at a relative path (letter case aside);
// false when the payload holds no such file.
bool PayloadResourceId(const char* relative, WORD& id);
