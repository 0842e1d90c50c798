// Where bytes of the installer's mapped image lie in its own file: the
// extraction reads them from there, so a wrong answer copies the wrong bytes
// into an install and a read past the headers crashes the installer. The input
// is the range (rva and size, 8 bytes) and then the image's header bytes.
#include <cstring>
#include <vector>

#include "engine/image_layout.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

uint32_t Le(const std::vector<unsigned char>& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// The model: a section of the table (read here on its own) holds the range in
// bytes that are both mapped and stored in the file, and the offset is that
// section's file position of the range.
bool SomeSectionHolds(const std::vector<unsigned char>& h, uint32_t rva, uint32_t size,
                      uint32_t offset) {
  if (h.size() < 0x40) return false;
  const uint64_t pe = Le(h, 0x3C, 4);
  if (pe + 24 > h.size()) return false;
  const uint64_t count = Le(h, pe + 6, 2);
  const uint64_t table = pe + 24 + Le(h, pe + 20, 2);
  for (uint64_t i = 0; i < count && table + (i + 1) * 40 <= h.size(); ++i) {
    const size_t s = static_cast<size_t>(table + i * 40);
    const uint64_t virtualSize = Le(h, s + 8, 4), address = Le(h, s + 12, 4);
    const uint64_t rawSize = Le(h, s + 16, 4), rawPointer = Le(h, s + 20, 4);
    const uint64_t stored = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    if (rva >= address && rva + static_cast<uint64_t>(size) <= address + stored &&
        offset == rawPointer + (rva - address))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t rva = 0, length = 0;
  std::memcpy(&rva, data, 4);
  std::memcpy(&length, data + 4, 4);
  // Exactly the header bytes: a read past them is caught by the address sanitizer.
  std::vector<unsigned char> headers(data + 8, data + size);
  uint32_t offset = 0xDEADBEEF;
  const bool found = ImageRangeFileOffset(headers.data(), headers.size(), rva, length, offset);
  if (found) {
    FUZZ_CHECK(SomeSectionHolds(headers, rva, length, offset));
    FUZZ_CHECK(static_cast<uint64_t>(offset) + length <= UINT32_MAX);
  } else {
    FUZZ_CHECK(offset == 0);
  }
  // Fewer header bytes can only refuse; never a different place.
  for (size_t cut : {headers.size() / 2, headers.size() > 0 ? headers.size() - 1 : 0}) {
    std::vector<unsigned char> shorter(headers.begin(), headers.begin() + cut);
    uint32_t at = 0;
    if (ImageRangeFileOffset(shorter.data(), shorter.size(), rva, length, at))
      FUZZ_CHECK(found && at == offset);
  }
  // Bytes after the headers never matter.
  headers.insert(headers.end(), 64, 0xA5);
  uint32_t more = 0;
  const bool longer = ImageRangeFileOffset(headers.data(), headers.size() - 64, rva, length, more);
  FUZZ_CHECK(longer == found && (!found || more == offset));
  // The fields signing writes: both inside the headers given, never overlapping.
  uint32_t checksum = 0, certificate = 0;
  if (SignedFieldOffsets(headers.data(), headers.size() - 64, checksum, certificate)) {
    FUZZ_CHECK(static_cast<uint64_t>(checksum) + 4 <= headers.size() - 64);
    FUZZ_CHECK(static_cast<uint64_t>(certificate) + 8 <= headers.size() - 64);
    FUZZ_CHECK(checksum + 4 <= certificate);
  }
  return 0;
}
