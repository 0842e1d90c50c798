// The index of a compressed payload (a build made with `scripts/build --compress`):
// which bytes of the one stream of payload files, in install order, each file is,
// and how that stream is cut into frames. A platform-free decision over bytes: the
// installer reads the index from its own resource and trusts nothing in it that
// this parser has not checked.
//
// The index, little-endian (tools/gen_payload.py writes it; docs/architecture.md,
// "The compressed payload"):
//   "DVZ1"
//   u32 fileCount, u32 frameCount, u32 frameCapacity (the largest frame's decoded
//   size), u32 flags (bit 0: every frame after the first was compressed with the
//   decoded bytes of the frame before it as its prefix)
//   u32 decodedSize[frameCount]
//   u32 fileSize[fileCount]          the files in install order, back to back
//   u8  fileSha256[fileCount][32]    each file's bytes as installed
#pragma once
#include <cstddef>
#include <cstdint>

// The decoder holds three frames at a time (one being written, one as the next
// one's prefix, one being decoded): this bounds the memory of extraction.
constexpr uint32_t kMaxFrameCapacity = 8u << 20;
constexpr uint32_t kMaxIndexFrames = 60000;  // resource ids 1000 + frame stay 16-bit
constexpr uint32_t kIndexFlagChained = 1;
constexpr size_t kIndexHeaderSize = 20;
constexpr size_t kFileDigestSize = 32;

enum class IndexVerdict {
  kOk,
  kTruncated,       // fewer bytes than the header or the counts need
  kTrailingBytes,   // more bytes than the counts need
  kBadMagic,
  kUnknownFlags,
  kBadCapacity,     // zero, above kMaxFrameCapacity, or no frame that large
  kTooManyFrames,
  kEmptyFrame,
  kFrameTooLarge,   // a frame's decoded size above the capacity
  kSizesDisagree,   // the files' bytes are not the frames' bytes
};

// A checked index: views into the bytes it was parsed from.
struct PayloadIndex {
  uint32_t fileCount = 0;
  uint32_t frameCount = 0;
  uint32_t frameCapacity = 0;
  uint32_t flags = 0;
  const unsigned char* frameSizes = nullptr;
  const unsigned char* fileSizes = nullptr;
  const unsigned char* digests = nullptr;
};

[[nodiscard]] IndexVerdict ParsePayloadIndex(const unsigned char* bytes, size_t size,
                                             PayloadIndex& out);

// Accessors of a checked index; an index out of range answers 0 (null).
uint32_t FrameDecodedSize(const PayloadIndex& index, uint32_t frame);
uint32_t PayloadFileSize(const PayloadIndex& index, uint32_t file);
const unsigned char* PayloadFileDigest(const PayloadIndex& index, uint32_t file);
