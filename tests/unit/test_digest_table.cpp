// The digest table the build writes and the installer reads before it changes
// anything, and its CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/digest_table.h"

namespace {

uint32_t Crc(const std::string& text) {
  return Crc32(0, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Bit by bit, the way the polynomial is defined: the model the sliced code must match.
uint32_t BitwiseCrc(const std::vector<unsigned char>& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return ~c;
}

std::vector<unsigned char> Noise(size_t n, uint32_t seed) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 16);
  }
  return v;
}

void Put32(std::vector<unsigned char>& t, uint32_t v) {
  for (int i = 0; i < 4; ++i) t.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Row {
  const char* type;
  uint32_t id, size, crc;
};

// A table as tools/gen_digests.py writes it.
std::vector<unsigned char> Table(const std::vector<Row>& rows) {
  std::vector<unsigned char> t = {'D', 'V', 'D', 'I', 'G', 'S', 'T', '1'};
  Put32(t, static_cast<uint32_t>(rows.size()));
  Put32(t, 0);
  for (const Row& r : rows) {
    char type[8] = {};
    std::memcpy(type, r.type, std::strlen(r.type));
    t.insert(t.end(), type, type + 8);
    Put32(t, r.id);
    Put32(t, r.size);
    Put32(t, r.crc);
    Put32(t, 0);
  }
  Put32(t, Crc32(0, t.data(), t.size()));
  return t;
}

const std::vector<Row> kRows = {
    {"IDV", 5000, 1234, 0x11223344}, {"EXE", 3001, 77, 0xCAFEF00D}, {"#5", 129, 40, 0}};

}  // namespace

// The values zlib gives (the build computes the table with it), for inputs that end
// inside and on the sixteen-byte slices.
TEST(Crc32, KnownAnswers) {
  const struct {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"12345678", 0x9AE0DAAFu},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, SlicedEqualsBitwiseAndContinues) {
  for (size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 4096u, 100003u}) {
    auto bytes = Noise(n, static_cast<uint32_t>(n));
    const uint32_t whole = Crc32(0, bytes.data(), bytes.size());
    EXPECT_EQ(whole, BitwiseCrc(bytes)) << n;
    // The check feeds the file in chunks: any split gives the same digest.
    for (size_t split : {size_t{0}, size_t{1}, n / 3, n - 1, n}) {
      uint32_t c = Crc32(0, bytes.data(), split);
      EXPECT_EQ(Crc32(c, bytes.data() + split, n - split), whole) << n << " split " << split;
    }
  }
}

// Every single flipped byte of a buffer changes its digest (a CRC-32 catches any
// error confined to 32 bits), wherever it falls in the slices.
TEST(Crc32, EverySingleByteFlipIsCaught) {
  auto bytes = Noise(257, 7);
  const uint32_t good = Crc32(0, bytes.data(), bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    for (unsigned char mask : {0x01, 0x80, 0xFF}) {
      bytes[i] ^= mask;
      EXPECT_NE(Crc32(0, bytes.data(), bytes.size()), good) << i;
      bytes[i] ^= mask;
    }
}

TEST(DigestTable, ReadsItsEntries) {
  auto t = Table(kRows);
  uint32_t count = 0;
  ASSERT_EQ(CheckDigestTable(t.data(), t.size(), count), DigestTableVerdict::kIntact);
  ASSERT_EQ(count, kRows.size());
  for (uint32_t i = 0; i < count; ++i) {
    DigestEntry e;
    ASSERT_TRUE(ReadDigestEntry(t.data(), t.size(), i, e));
    EXPECT_STREQ(e.type, kRows[i].type);
    EXPECT_EQ(e.id, kRows[i].id);
    EXPECT_EQ(e.size, kRows[i].size);
    EXPECT_EQ(e.crc, kRows[i].crc);
  }
  DigestEntry past;
  EXPECT_FALSE(ReadDigestEntry(t.data(), t.size(), count, past));
  auto empty = Table({});
  EXPECT_EQ(CheckDigestTable(empty.data(), empty.size(), count), DigestTableVerdict::kIntact);
  EXPECT_EQ(count, 0u);
}

// Any one damaged byte of the table, wherever it falls, is a damaged table.
TEST(DigestTable, EveryFlippedByteIsRefused) {
  auto t = Table(kRows);
  uint32_t count = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    t[i] ^= 0x10;
    EXPECT_NE(CheckDigestTable(t.data(), t.size(), count), DigestTableVerdict::kIntact) << i;
    EXPECT_EQ(count, 0u);
    t[i] ^= 0x10;
  }
}

TEST(DigestTable, RefusesMalformedTables) {
  auto good = Table(kRows);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    DigestTableVerdict verdict;
  } cases[] = {
      {"empty", {}, DigestTableVerdict::kTooShort},
      {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 16),
       DigestTableVerdict::kTooShort},
      {"cut by an entry", std::vector<unsigned char>(good.begin(), good.end() - 24),
       DigestTableVerdict::kSizeMismatch},
      {"a byte more", [&] { auto b = good; b.push_back(0); return b; }(),
       DigestTableVerdict::kSizeMismatch},
      {"type with a blank", Table({{"ID V", 1, 2, 3}}), DigestTableVerdict::kBadEntry},
      {"empty type", Table({{"", 1, 2, 3}}), DigestTableVerdict::kBadEntry},
      {"text after the type's end", [&] {
         auto b = Table({{"IDV", 1, 2, 3}});
         b[16 + 5] = 'X';  // IDV\0\0X..: re-sealed, so only the type is wrong
         b.resize(b.size() - 4);
         Put32(b, Crc32(0, b.data(), b.size()));
         return b;
       }(),
       DigestTableVerdict::kBadEntry},
      {"a count of 2^32-1", [&] {
         auto b = good;
         b[8] = b[9] = b[10] = b[11] = 0xFF;
         return b;
       }(),
       DigestTableVerdict::kSizeMismatch},
  };
  for (const auto& c : cases) {
    uint32_t count = 99;
    EXPECT_EQ(CheckDigestTable(c.bytes.data(), c.bytes.size(), count), c.verdict) << c.what;
    EXPECT_EQ(count, 0u) << c.what;
  }
  uint32_t count = 0;
  EXPECT_EQ(CheckDigestTable(nullptr, 0, count), DigestTableVerdict::kTooShort);
}

TEST(DigestTable, NumberedTypes) {
  const struct {
    const char* text;
    bool numbered;
    uint32_t number;
  } cases[] = {{"#5", true, 5},     {"#6", true, 6},      {"#65535", true, 65535},
               {"#65536", false, 0}, {"#", false, 0},      {"#5a", false, 0},
               {"IDV", false, 0},   {"5", false, 0},      {"#99999999999", false, 0}};
  for (const auto& c : cases) {
    uint32_t n = 7;
    EXPECT_EQ(NumberedType(c.text, n), c.numbered) << c.text;
    EXPECT_EQ(n, c.number) << c.text;
  }
}
