// The compressed payload's index: the extraction cuts the decoded stream into
// files by it and sizes its buffers by it, so anything it lets through that does
// not add up would write files with another file's bytes or past a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/payload_index.h"

namespace {

void Put32(std::vector<unsigned char>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

struct Layout {
  uint32_t capacity;
  uint32_t flags;
  std::vector<uint32_t> frames;
  std::vector<uint32_t> files;
};

// As tools/gen_payload.py writes it; file i's digest is 32 bytes of value i.
std::vector<unsigned char> Index(const Layout& l) {
  std::vector<unsigned char> b = {'D', 'V', 'Z', '1'};
  Put32(b, static_cast<uint32_t>(l.files.size()));
  Put32(b, static_cast<uint32_t>(l.frames.size()));
  Put32(b, l.capacity);
  Put32(b, l.flags);
  for (uint32_t n : l.frames) Put32(b, n);
  for (uint32_t n : l.files) Put32(b, n);
  for (size_t i = 0; i < l.files.size(); ++i) b.insert(b.end(), 32, static_cast<unsigned char>(i));
  return b;
}

TEST(ParsePayloadIndex, ReadsWhatTheBuildWrites) {
  // Files across frame ends, an empty file, a file of exactly one frame.
  Layout l{8, kIndexFlagChained, {8, 8, 3}, {5, 0, 4, 8, 2}};
  std::vector<unsigned char> b = Index(l);
  PayloadIndex index;
  ASSERT_EQ(ParsePayloadIndex(b.data(), b.size(), index), IndexVerdict::kOk);
  EXPECT_EQ(index.fileCount, 5u);
  EXPECT_EQ(index.frameCount, 3u);
  EXPECT_EQ(index.frameCapacity, 8u);
  EXPECT_EQ(index.flags, kIndexFlagChained);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(FrameDecodedSize(index, k), l.frames[k]) << k;
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(PayloadFileSize(index, i), l.files[i]) << i;
    ASSERT_NE(PayloadFileDigest(index, i), nullptr);
    EXPECT_EQ(PayloadFileDigest(index, i)[0], i);
    EXPECT_EQ(PayloadFileDigest(index, i)[31], i);
  }
  EXPECT_EQ(FrameDecodedSize(index, 3), 0u);
  EXPECT_EQ(PayloadFileSize(index, 5), 0u);
  EXPECT_EQ(PayloadFileDigest(index, 5), nullptr);
}

TEST(ParsePayloadIndex, RefusesWhatDoesNotAddUp) {
  struct Case {
    const char* what;
    Layout layout;
    IndexVerdict verdict;
  };
  const Case cases[] = {
      {"files one byte short of the frames", {8, 0, {8, 3}, {5, 5}}, IndexVerdict::kSizesDisagree},
      {"files one byte beyond the frames", {8, 0, {8, 3}, {5, 7}}, IndexVerdict::kSizesDisagree},
      {"a frame above the capacity", {8, 0, {8, 9}, {17}}, IndexVerdict::kFrameTooLarge},
      {"a capacity no frame uses", {16, 0, {8, 3}, {11}}, IndexVerdict::kBadCapacity},
      {"a zero capacity", {0, 0, {}, {}}, IndexVerdict::kBadCapacity},
      {"a capacity above the buffers' bound", {kMaxFrameCapacity + 1, 0, {kMaxFrameCapacity + 1}, {kMaxFrameCapacity + 1}},
       IndexVerdict::kBadCapacity},
      {"an empty frame", {8, 0, {8, 0}, {8}}, IndexVerdict::kEmptyFrame},
      {"an unknown flag", {8, 2, {8}, {8}}, IndexVerdict::kUnknownFlags},
      {"sizes that wrap around 32 bits", {8, 0, {8}, {0xFFFFFFFFu, 9}}, IndexVerdict::kSizesDisagree},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> b = Index(c.layout);
    PayloadIndex index;
    index.fileCount = 99;
    EXPECT_EQ(ParsePayloadIndex(b.data(), b.size(), index), c.verdict) << c.what;
    EXPECT_EQ(index.fileCount, 0u) << c.what << ": a refused index leaves nothing to use";
  }
}

TEST(ParsePayloadIndex, RefusesBytesThatAreNotExactlyAnIndex) {
  const std::vector<unsigned char> good = Index({8, 0, {8, 3}, {4, 7}});
  PayloadIndex index;
  // Every cut is refused: the counts promise more than there is.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_NE(ParsePayloadIndex(good.data(), n, index), IndexVerdict::kOk) << n << " bytes";
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  EXPECT_EQ(ParsePayloadIndex(longer.data(), longer.size(), index), IndexVerdict::kTrailingBytes);
  std::vector<unsigned char> magic = good;
  magic[3] = '2';
  EXPECT_EQ(ParsePayloadIndex(magic.data(), magic.size(), index), IndexVerdict::kBadMagic);
  // A frame count that would need more memory than any payload: refused before
  // the sizes are added up.
  std::vector<unsigned char> frames = good;
  frames[8] = 0xFF;
  frames[9] = 0xFF;
  frames[10] = 0xFF;
  frames[11] = 0xFF;
  EXPECT_EQ(ParsePayloadIndex(frames.data(), frames.size(), index), IndexVerdict::kTooManyFrames);
  // A file count whose digests would overflow a 32-bit size.
  std::vector<unsigned char> files = good;
  files[4] = 0xFF;
  files[5] = 0xFF;
  files[6] = 0xFF;
  files[7] = 0xFF;
  EXPECT_EQ(ParsePayloadIndex(files.data(), files.size(), index), IndexVerdict::kTruncated);
  EXPECT_EQ(ParsePayloadIndex(nullptr, 0, index), IndexVerdict::kTruncated);
}

}  // namespace
