// Where the payload files' bytes come from. The build links one of two units, the
// way a test build links its own file calls (engine/file_calls.h): the stored
// payload (stored_source.cpp: "IDV" 5000 + i, one resource per file, written
// through the 1 MB buffer of file_ops.h) or, in a `scripts/build --compress` build,
// the compressed stream (compressed_source.cpp over the decoder of
// compressed_payload.h). The worker asks the same questions of either and knows
// nothing of which it has.
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/file_ops.h"
#include "engine/package_check.h"

// What makes the file the next payload file's bytes go into.
class PayloadFileMaker {
 public:
  // A new file opened for writing with DELETE access, or INVALID_HANDLE_VALUE
  // with GetLastError() telling why. Asked only when the bytes can be had.
  virtual HANDLE Make() = 0;
  // The volume of the folder the file is made in, when the maker knows it (the
  // written file's identity is then had without asking the volume again).
  virtual bool Volume(DWORD& volume) const = 0;

 protected:
  ~PayloadFileMaker() = default;
};

class PayloadSource {
 public:
  PayloadSource() = default;
  ~PayloadSource();
  PayloadSource(const PayloadSource&) = delete;
  PayloadSource& operator=(const PayloadSource&) = delete;

  // Judges what the package check cannot, before the first change, and starts
  // reading (the compressed stream: its index and every frame's header judged,
  // decoding started). False when the payload cannot be had whole: `damaged`
  // then names the damaged resource as install.log does, and nothing may be
  // changed. A source that merely lacks memory starts: every file then fails
  // with its error.
  [[nodiscard]] bool Start(PackageVerdict& damaged);

  // The next payload file, which must be `file` (files come in install order):
  // its bytes written into the file `maker` makes, `written` (when not null)
  // receiving the file's identity. False, with GetLastError() telling why, when
  // the file was not written whole; a partial file is deleted through its own
  // handle, and the file is closed either way.
  [[nodiscard]] bool Write(uint32_t file, PayloadFileMaker& maker, FileIdentity* written);

  // The next payload file, `file`, is not written: the source moves past its
  // bytes, so the file after it gets its own.
  void PassOver(uint32_t file);

  // After the last file: the frame whose check failed (0-based) and the frame
  // count when one did (damagedFrame -1 when none did, or the source has no
  // frames); the source's memory is given back.
  void Finish(long& damagedFrame, long& frames);

 private:
  struct State;
  State* state_ = nullptr;
};

// How a file the install wrote is compared with what the installer carries.
enum class WrittenCheck {
  kByResource,  // by the bytes of resource `id` of `type` (ResourceBytes)
  kSame,        // a payload file, and the file has its bytes as installed
  kNotSame,     // a payload file, and the file does not have them
};

// The held file against payload resource `id` of `type`, read from its current
// position: the compressed payload has no resource per file and compares the
// file with the SHA-256 its index keeps; the stored payload's files are their
// resources' bytes (kByResource).
[[nodiscard]] WrittenCheck CheckWrittenPayload(HANDLE file, WORD id, const wchar_t* type);
