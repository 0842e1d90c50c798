// The compressed payload's index, read from the installer's own resource: the
// extraction sizes its three buffers and cuts the decoded stream into files by
// it. Whatever the bytes, an index it accepts must add up (the files are exactly
// the frames' bytes, no frame above the capacity, the capacity within the
// buffers' bound), and its accessors must stay inside the bytes (the address
// sanitizer watches an exact-size copy).
#include <vector>

#include "engine/payload_index.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  PayloadIndex index;
  const IndexVerdict verdict = ParsePayloadIndex(bytes.data(), bytes.size(), index);
  if (verdict != IndexVerdict::kOk) {
    FUZZ_CHECK(index.fileCount == 0 && index.frameCount == 0 && index.digests == nullptr);
    return 0;
  }
  FUZZ_CHECK(index.frameCapacity > 0 && index.frameCapacity <= kMaxFrameCapacity);
  FUZZ_CHECK(index.frameCount <= kMaxIndexFrames);
  FUZZ_CHECK(size == kIndexHeaderSize + 4ull * index.frameCount +
                         (4ull + kFileDigestSize) * index.fileCount);
  uint64_t framed = 0, filed = 0;
  bool full = index.frameCount == 0;
  for (uint32_t k = 0; k < index.frameCount; ++k) {
    const uint32_t n = FrameDecodedSize(index, k);
    FUZZ_CHECK(n > 0 && n <= index.frameCapacity);
    full = full || n == index.frameCapacity;
    framed += n;
  }
  FUZZ_CHECK(full);
  for (uint32_t i = 0; i < index.fileCount; ++i) {
    filed += PayloadFileSize(index, i);
    const unsigned char* digest = PayloadFileDigest(index, i);
    FUZZ_CHECK(digest != nullptr);
    volatile unsigned char last = digest[kFileDigestSize - 1];  // inside the bytes
    (void)last;
  }
  FUZZ_CHECK(framed == filed);
  FUZZ_CHECK(FrameDecodedSize(index, index.frameCount) == 0);
  FUZZ_CHECK(PayloadFileDigest(index, index.fileCount) == nullptr);
  // The same bytes less one are never an index as well.
  if (size > 0) {
    std::vector<unsigned char> shorter(bytes.begin(), bytes.end() - 1);
    PayloadIndex other;
    FUZZ_CHECK(ParsePayloadIndex(shorter.data(), shorter.size(), other) != IndexVerdict::kOk);
  }
  return 0;
}
