// The installer's digest table, read from its own file before it changes anything:
// a damaged table must be refused, never read past, and an intact one must give
// entries exactly as stored. The input is the table's bytes; a second round seals
// them with their own CRC, so the fuzzer also reaches the entries behind it.
#include <cstring>
#include <vector>

#include "engine/digest_table.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

uint32_t Le(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void Judge(const std::vector<unsigned char>& t) {
  uint32_t count = 12345;
  const DigestTableVerdict v = CheckDigestTable(t.data(), t.size(), count);
  if (v != DigestTableVerdict::kIntact) {
    FUZZ_CHECK(count == 0);
    return;
  }
  // The model: the size is what the count says, and the trailer is the CRC.
  FUZZ_CHECK(t.size() == 16 + 24 * static_cast<size_t>(count) + 4);
  FUZZ_CHECK(std::memcmp(t.data(), "DVDIGST1", 8) == 0);
  FUZZ_CHECK(Crc32(0, t.data(), t.size() - 4) == Le(t.data() + t.size() - 4));
  for (uint32_t i = 0; i < count; ++i) {
    DigestEntry e;
    FUZZ_CHECK(ReadDigestEntry(t.data(), t.size(), i, e));
    const unsigned char* raw = t.data() + 16 + 24 * static_cast<size_t>(i);
    FUZZ_CHECK(e.type[0] != 0 && std::strlen(e.type) <= 8);
    FUZZ_CHECK(std::memcmp(e.type, raw, std::strlen(e.type)) == 0);
    FUZZ_CHECK(e.id == Le(raw + 8) && e.size == Le(raw + 12) && e.crc == Le(raw + 16));
  }
  DigestEntry past;
  FUZZ_CHECK(!ReadDigestEntry(t.data(), t.size(), count, past));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the input's bytes: a read past them is caught by the address sanitizer.
  std::vector<unsigned char> t(data, data + size);
  Judge(t);
  if (size >= 4) {
    const uint32_t crc = Crc32(0, t.data(), size - 4);
    for (int i = 0; i < 4; ++i) t[size - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
    Judge(t);
  }
  return 0;
}
