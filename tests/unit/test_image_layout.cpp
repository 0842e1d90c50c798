// Where the mapped image's bytes lie in its file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/image_layout.h"

namespace {

struct Section {
  uint32_t virtualSize, address, rawSize, rawPointer;
};

void Put16(std::vector<unsigned char>& h, size_t at, uint32_t v) {
  h[at] = static_cast<unsigned char>(v);
  h[at + 1] = static_cast<unsigned char>(v >> 8);
}
void Put32(std::vector<unsigned char>& h, size_t at, uint32_t v) {
  Put16(h, at, v & 0xFFFF);
  Put16(h, at + 2, v >> 16);
}

// A PE header page as a linker writes it: DOS header, signature at 0x80, COFF
// header, an optional header of 0xF0 bytes, then the section table.
std::vector<unsigned char> Headers(const std::vector<Section>& sections) {
  std::vector<unsigned char> h(0x400, 0);
  h[0] = 'M';
  h[1] = 'Z';
  Put32(h, 0x3C, 0x80);
  std::memcpy(&h[0x80], "PE\0\0", 4);
  Put16(h, 0x84, 0x8664);
  Put16(h, 0x86, static_cast<uint32_t>(sections.size()));
  Put16(h, 0x94, 0xF0);
  size_t at = 0x80 + 4 + 20 + 0xF0;
  for (const Section& s : sections) {
    Put32(h, at + 8, s.virtualSize);
    Put32(h, at + 12, s.address);
    Put32(h, at + 16, s.rawSize);
    Put32(h, at + 20, s.rawPointer);
    at += 40;
  }
  return h;
}

const std::vector<Section> kSections = {
    {0x1000, 0x1000, 0x200, 0x400},   // .text: its file bytes end before the mapped size
    {0x3000, 0x2000, 0x2800, 0x600},  // .rsrc: 0x800 bytes of zero fill at its end
    {0x100, 0x6000, 0x200, 0x2E00},   // file bytes beyond the mapped size are not mapped
};

TEST(SignedFieldOffsets, TheTwoFieldsSigningWritesInBothHeaderForms) {
  // PE32+ (0x20B): CheckSum at 0x98 + 64, the fifth directory at 0x98 + 112 + 32.
  std::vector<unsigned char> h = Headers(kSections);
  Put16(h, 0x98, 0x20B);
  Put32(h, 0x98 + 108, 16);
  uint32_t checksum = 0, certificate = 0;
  ASSERT_TRUE(SignedFieldOffsets(h.data(), h.size(), checksum, certificate));
  EXPECT_EQ(checksum, 0x98u + 64);
  EXPECT_EQ(certificate, 0x98u + 112 + 32);
  // PE32 (0x10B): the directories start 16 bytes sooner.
  Put16(h, 0x98, 0x10B);
  Put32(h, 0x98 + 92, 16);
  ASSERT_TRUE(SignedFieldOffsets(h.data(), h.size(), checksum, certificate));
  EXPECT_EQ(certificate, 0x98u + 96 + 32);
  // Fewer than five directories, another magic, too few bytes: no answer.
  std::vector<unsigned char> few = h;
  Put32(few, 0x98 + 92, 4);
  EXPECT_FALSE(SignedFieldOffsets(few.data(), few.size(), checksum, certificate));
  std::vector<unsigned char> rom = h;
  Put16(rom, 0x98, 0x107);
  EXPECT_FALSE(SignedFieldOffsets(rom.data(), rom.size(), checksum, certificate));
  EXPECT_FALSE(SignedFieldOffsets(h.data(), 0x98 + 96 + 32 + 7, checksum, certificate));
}

struct RangeCase {
  uint32_t rva, size;
  bool found;
  uint32_t offset;
};

TEST(ImageRangeFileOffset, MapsARangeInsideOneSectionsFileBytes) {
  const RangeCase cases[] = {
      {0x1000, 0x10, true, 0x400},           // the first byte of a section
      {0x1100, 0x100, true, 0x500},          // up to the last file byte
      {0x1100, 0x101, false, 0},             // one byte into the zero fill
      {0x1200, 1, false, 0},                 // wholly in the zero fill
      {0x2000 + 0x27F0, 0x10, true, 0x2DF0}, // the end of .rsrc's file bytes
      {0x2000 + 0x2800, 1, false, 0},        // .rsrc's zero fill
      {0x1F00, 0x200, false, 0},             // begins in one section, ends in the next
      {0x0, 4, false, 0},                    // the headers
      {0x9000, 4, false, 0},                 // behind every section
      {0x6000 + 0xF0, 0x10, true, 0x2EF0},   // up to the mapped size
      {0x6000 + 0xF0, 0x11, false, 0},       // beyond it, although the file holds more
      {0x2000, 0xFFFFFFFF, false, 0},        // a size that wraps
  };
  std::vector<unsigned char> h = Headers(kSections);
  for (const RangeCase& c : cases) {
    uint32_t offset = 1;
    EXPECT_EQ(ImageRangeFileOffset(h.data(), h.size(), c.rva, c.size, offset), c.found)
        << std::hex << c.rva << "+" << c.size;
    if (c.found) {
      EXPECT_EQ(offset, c.offset) << std::hex << c.rva;
    }
  }
}

TEST(ImageRangeFileOffset, RefusesHeadersItCannotTrust) {
  std::vector<unsigned char> good = Headers(kSections);
  uint32_t offset = 0;
  ASSERT_TRUE(ImageRangeFileOffset(good.data(), good.size(), 0x1000, 1, offset));

  std::vector<unsigned char> noMz = good;
  noMz[0] = 'X';
  std::vector<unsigned char> noPe = good;
  noPe[0x81] = 'X';
  std::vector<unsigned char> farPe = good;
  Put32(farPe, 0x3C, 0xFFFFFFF0);
  std::vector<unsigned char> manySections = good;
  Put16(manySections, 0x86, 0xFFFF);
  std::vector<unsigned char> hugeOptional = good;
  Put16(hugeOptional, 0x94, 0xFFFF);
  for (const auto* h : {&noMz, &noPe, &farPe, &manySections, &hugeOptional})
    EXPECT_FALSE(ImageRangeFileOffset(h->data(), h->size(), 0x1000, 1, offset));
  // The section table ends at 0x80 + 24 + 0xF0 + 3 * 40 = 0x200: cut one byte short.
  EXPECT_FALSE(ImageRangeFileOffset(good.data(), 0x1FF, 0x1000, 1, offset));
  EXPECT_TRUE(ImageRangeFileOffset(good.data(), 0x200, 0x1000, 1, offset));
  EXPECT_FALSE(ImageRangeFileOffset(nullptr, 0x400, 0x1000, 1, offset));
  EXPECT_FALSE(ImageRangeFileOffset(good.data(), 0x20, 0x1000, 1, offset));
}

}  // namespace
