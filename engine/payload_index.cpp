/*
 * Checks a byte block and exposes it as tables of frame sizes, file sizes and digests.
 * ParsePayloadIndex proves the total length from the header's counts before it reads a table, and
 * fills in the result only when every check has passed. The accessors then decode from the same
 * bytes, which must outlive the PayloadIndex.
 */
#include "engine/payload_index.h"

namespace {

uint32_t Le32(const unsigned char* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow
  // int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

IndexVerdict ParsePayloadIndex(const unsigned char* bytes, size_t size, PayloadIndex& out) {
  out = PayloadIndex();
  if (!bytes || size < kIndexHeaderSize) return IndexVerdict::kTruncated;
  if (bytes[0] != 'D' || bytes[1] != 'V' || bytes[2] != 'Z' || bytes[3] != '1')
    return IndexVerdict::kBadMagic;
  const uint32_t files = Le32(bytes + 4), frames = Le32(bytes + 8);
  const uint32_t capacity = Le32(bytes + 12), flags = Le32(bytes + 16);
  if (flags & ~kIndexFlagChained) return IndexVerdict::kUnknownFlags;
  if (frames > kMaxIndexFrames) return IndexVerdict::kTooManyFrames;
  // 64-bit sums: the counts come from the bytes and may be anything.
  const uint64_t need = kIndexHeaderSize + 4ull * frames + (4ull + kFileDigestSize) * files;
  // One frame and two files need 20 + 4 + 72 = 96 bytes. Requiring exactly that keeps the table
  // reads below inside the block, whatever the counts say.
  if (size < need) return IndexVerdict::kTruncated;
  if (size > need) return IndexVerdict::kTrailingBytes;
  if (capacity == 0 || capacity > kMaxFrameCapacity) return IndexVerdict::kBadCapacity;
  const unsigned char* frameSizes = bytes + kIndexHeaderSize;
  const unsigned char* fileSizes = frameSizes + 4ull * frames;
  // 60000 frames of 8 MiB come to about 503 billion bytes, more than 32 bits hold.
  uint64_t framed = 0, filed = 0;
  bool capacityUsed = false;
  for (uint32_t k = 0; k < frames; ++k) {
    const uint32_t n = Le32(frameSizes + 4ull * k);
    if (n == 0) return IndexVerdict::kEmptyFrame;
    if (n > capacity) return IndexVerdict::kFrameTooLarge;
    capacityUsed = capacityUsed || n == capacity;
    framed += n;
  }
  for (uint32_t i = 0; i < files; ++i) filed += Le32(fileSizes + 4ull * i);
  if (framed != filed) return IndexVerdict::kSizesDisagree;
  // The capacity sizes the decoder's buffers: one larger than any frame would
  // only take memory.
  if (frames > 0 && !capacityUsed) return IndexVerdict::kBadCapacity;
  out.fileCount = files;
  out.frameCount = frames;
  out.frameCapacity = capacity;
  out.flags = flags;
  out.frameSizes = frameSizes;
  out.fileSizes = fileSizes;
  out.digests = fileSizes + 4ull * files;
  return IndexVerdict::kOk;
}

uint32_t FrameDecodedSize(const PayloadIndex& index, uint32_t frame) {
  return frame < index.frameCount ? Le32(index.frameSizes + 4ull * frame) : 0;
}

// Unlike a frame, a file in a checked index may have size 0, so 0 does not by itself mean out of
// range.
uint32_t PayloadFileSize(const PayloadIndex& index, uint32_t file) {
  return file < index.fileCount ? Le32(index.fileSizes + 4ull * file) : 0;
}

const unsigned char* PayloadFileDigest(const PayloadIndex& index, uint32_t file) {
  return file < index.fileCount ? index.digests + kFileDigestSize * file : nullptr;
}
