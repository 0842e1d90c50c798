// The two text fields at the start of an earlier installation's uninstall data.
#include <gtest/gtest.h>

#include <string>

#include "engine/earlier/header_record.h"

namespace {

// A header image: record 1 at offset 0, record 2 at offset 64, then `tail`.
std::string Header(const std::string& record1, const std::string& record2,
                   const std::string& tail = "") {
  // Filling all 192 bytes with zeros first means a shorter record gets its terminator from the
  // padding. A record of exactly 64 or 128 bytes leaves no zero in its field, which the full-field
  // cases rely on.
  std::string bytes(kHeaderSize, '\0');
  bytes.replace(0, record1.size(), record1);
  // Each replace swaps as many bytes as it puts in, so the image keeps its size and record 2 stays
  // at offset 64. That holds only while record 1 has at most 64 bytes and record 2 at most 128.
  bytes.replace(kHeaderRecord1Size, record2.size(), record2);
  return bytes + tail;
}

TEST(HeaderRecords, EachRecordEndsAtItsZeroOrAtTheEndOfItsField) {
  const std::string full1(64, 'a'), full2(128, 'b');
  struct Case {
    const char* name;
    std::string bytes;
    size_t size;  // bytes read from the file
    std::string record1, record2;
  } cases[] = {
      {"this installer's uninstall.dat", Header("DroVan.lnk", "\xd4\xc6\xcb\xf3"),
       kHeaderSize, "DroVan.lnk", "\xd4\xc6\xcb\xf3"},
      {"Inno Setup's log", Header("Inno Setup Uninstall Log (b)", "DroVan_is"), kHeaderSize,
       "Inno Setup Uninstall Log (b)", "DroVan_is"},
      // A field without a zero byte does not run into the next one.
      {"full fields", Header(full1, full2, "after"), kHeaderSize + 5, full1, full2},
      {"text after the zero is not read", Header(std::string("x\0y", 3), std::string("p\0q", 3)),
       kHeaderSize, "x", "p"},
      {"short file", Header(full1, full2), 70, full1, "bbbbbb"},
      {"file shorter than record 1", Header(full1, full2), 10, "aaaaaaaaaa", ""},
      {"empty file", Header(full1, full2), 0, "", ""},
  };
  for (const Case& c : cases) {
    HeaderRecords records;
    // The size passed can be smaller than the buffer, which imitates a short read. With 70, record
    // 1 gets its 64 bytes and record 2 the remaining 6, although more b's follow in memory.
    SplitHeaderRecords(c.bytes.data(), c.size, records);
    EXPECT_EQ(std::string(records.record1.c_str()), c.record1) << c.name;
    EXPECT_EQ(std::string(records.record2.c_str()), c.record2) << c.name;
  }
  HeaderRecords records;
  SplitHeaderRecords(nullptr, 0, records);
  EXPECT_TRUE(records.record1.empty());
  EXPECT_TRUE(records.record2.empty());
}

// The refused prefix is the whole four letters, so "Inn" still counts as a link name while "Inno"
// alone does not. Names with either kind of slash are refused, which keeps the link directly in
// its folder.
TEST(HeaderRecords, DesktopLinkOnlyFromAUsableRecordNotStartingWithInno) {
  struct Case {
    const wchar_t* record1;
    bool link;
  } cases[] = {
      {L"\u4e91\u68ad\u56fd\u9645\u7248.lnk", true},
      {L"Inno Setup Uninstall Log (b)", false},
      {L"Inno", false},
      {L"Inn", true},
      {L"inno setup.lnk", true},  // the test is case-sensitive
      {L"..\\x.lnk", false},
      {L"a/b.lnk", false},
      {L"", false},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDesktopLinkRecord(c.record1), c.link) << (c.record1 ? "record" : "null");
}

TEST(HeaderRecords, OwnUninstallDataOnlyInTheShapeThisInstallerWrites) {
  const std::string link = "\xd4\xc6\xcb\xf3.lnk", name = "\xd4\xc6\xcb\xf3";
  // Five blocks of 128 bytes make the whole image 192 + 640 = 832 bytes, a size the shape rule
  // accepts. One byte more gives 833, which leaves a remainder.
  const std::string commands(5 * 128, '\0');
  struct Case {
    std::string bytes;
    bool own;
  } cases[] = {
      {Header(link, name, commands), true},
      {Header(link, name), true},                       // no commands: 192 bytes
      {Header(link, name, commands + "x"), false},      // not 192 + 128 n bytes
      {Header(link, name).substr(0, 191), false},       // short
      {Header(link + "x", name, commands), false},      // another link name
      {Header(link, name + " 2", commands), false},     // another product
      {Header("Inno Setup Uninstall Log (b)", name, commands), false},
      {Header(link, std::string(name) + std::string(1, '\0') + "x", commands), false},  // bytes after the zero
      {Header("", "", commands), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOwnUninstallData(c.bytes.data(), c.bytes.size(), link.c_str(), name.c_str()),
              c.own)
        << c.bytes.size();
  // 832 is an acceptable size, so the null pointer alone must cause the refusal.
  EXPECT_FALSE(IsOwnUninstallData(nullptr, 832, link.c_str(), name.c_str()));
}

TEST(HeaderRecords, InnoLogOfThisProductOnly) {
  const std::string name = "\xd4\xc6\xcb\xf3", inno = "Inno Setup Uninstall Log (b)";
  // The log's body has no block rule: 192 + 300 = 492 bytes is accepted here, though it would not
  // fit the 128-byte steps of this installer's own data.
  const std::string body(300, 'x');
  struct Case {
    std::string bytes;
    bool own;
  } cases[] = {
      {Header(inno, name, body), true},
      {Header("Inno Setup Uninstall Log (u)", name), true},  // the Unicode build's log
      {Header(inno, "DroVanLegacy", body), false},            // another application id
      {Header(inno, name + "_is1", body), false},
      {Header("\xd4\xc6\xcb\xf3.lnk", name, body), false},  // this installer's own data
      {Header("Inno", name, body), false},                    // not Inno Setup's text
      {Header(inno, name).substr(0, 191), false},             // short
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsProductInnoLog(c.bytes.data(), c.bytes.size(), name.c_str()), c.own)
        << c.bytes.substr(0, 30);
  // 400 bytes would be long enough for both records, so only the null pointer can decide this
  // result.
  EXPECT_FALSE(IsProductInnoLog(nullptr, 400, name.c_str()));
}

}  // namespace
