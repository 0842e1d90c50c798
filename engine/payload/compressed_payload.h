// Extraction of a compressed payload (a build made with `scripts/build --compress`;
// only such a build compiles and links this unit and the decoder, behind
// payload_source.h). The payload files, in install order, are one stream cut into
// zstd frames ("IDZ" 1000 + k), each compressed with the decoded frame before it
// as its prefix; "IDZ" 1 is the index (engine/payload_index.h), itself one frame.
// A thread of its own decodes the frames into three buffers of the index's frame
// capacity (at most 8 MB each) while the worker writes the files from them:
// decoding and writing overlap on two cores, and the memory stays three frames
// whatever the payload's size. Every frame is checked against its content checksum
// before any of its bytes reach a file: a damaged frame ends the stream, and every
// file not yet written whole is reported (ERROR_CRC) and deleted, never left cut
// or garbled.
#pragma once
#include <windows.h>

#include <cstdint>

#include "engine/file_ops.h"
#include "engine/payload/payload_source.h"

class PayloadDecoder {
 public:
  PayloadDecoder() = default;
  ~PayloadDecoder();
  PayloadDecoder(const PayloadDecoder&) = delete;
  PayloadDecoder& operator=(const PayloadDecoder&) = delete;

  // Reads the index, judges every frame's header against it and starts decoding
  // (on the worker's own thread when no thread can be started). False when the
  // index is missing or damaged, does not count `fileCount` files, a frame is
  // missing or not what the index says (Damaged then tells which), or the buffers
  // cannot be had: every file then fails with the error kept.
  [[nodiscard]] bool Start(uint32_t fileCount);

  // After a failed Start: true when the payload cannot be decoded whole, with the
  // resource id ("IDZ") of the index or of the first frame that is not as indexed.
  [[nodiscard]] bool Damaged(WORD& resource) const;

  // The next payload file, which must be `file` (files come in install order):
  // written into the file `maker` makes (payload_source.h), or, with a null
  // maker, its bytes passed over. `written`, when not null, receives the new
  // file's identity (file_ops.h). False, with GetLastError() telling why, when the file was not
  // written whole; a partial file is deleted through its own handle.
  [[nodiscard]] bool Next(uint32_t file, PayloadFileMaker* maker, FileIdentity* written);

  // The frame whose check failed (0-based) and the frame count, when one did.
  [[nodiscard]] bool DamagedFrame(long& frame, long& frames) const;

  // Stops the decoding thread and gives its memory back; Start may not be called again.
  void Stop();

 private:
  struct State;
  State* state_ = nullptr;
};

// The SHA-256 of payload file `file` as installed, from the compressed payload's
// index (read once per process). False when the index cannot be read.
[[nodiscard]] bool CompressedPayloadDigest(uint32_t file, unsigned char digest[32]);
