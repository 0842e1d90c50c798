// A program or library the installer wrote is used only as the bytes it wrote:
// checked through a handle that lets nobody write, delete or rename the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/scratch_files.h"
#include "engine/file_ops.h"
#include "engine/programs/held_file.h"
#include "tests/unit/read_file.h"

namespace {

std::wstring Scratch(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"dvheld_" + name;
}

// CREATE_ALWAYS cuts an existing file to nothing before writing. Without that, the case with one
// byte less would keep the old last byte and still match the resource.
void WriteAll(const std::wstring& p, const std::string& bytes) {
  HANDLE f = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(f);
}

TEST(HeldFile, HoldsOnlyTheResourceBytes) {
  const std::wstring file = Scratch(L"payload.bin");
  DeleteFileW(file.c_str());
  ASSERT_TRUE(WriteResourceToFile(7001, L"IDV", file.c_str(), nullptr));
  const std::string written = ReadFileBytes(file.c_str());
  // The changed cases below index the middle byte and subtract one from the size, so the file must
  // hold at least one byte.
  ASSERT_FALSE(written.empty());
  {
    // The inner scope ends the hold before the loop rewrites the same file, since a held file
    // refuses writers. In the loop each HeldFile likewise ends with its own pass.
    HeldFile held;
    EXPECT_TRUE(held.Hold(file.c_str(), 7001, L"IDV"));
    EXPECT_TRUE(held.StillAtItsPath());
  }
  // The first case flips the lowest bit of the middle byte and keeps the length, so comparing
  // sizes alone would not notice it.
  struct Case {
    const char* what;
    std::string bytes;
  } changed[] = {
      {"one byte changed", std::string(written).replace(written.size() / 2, 1, 1,
                                                        static_cast<char>(written[written.size() / 2] ^ 1))},
      {"one byte more", written + "x"},
      {"one byte less", written.substr(0, written.size() - 1)},
      {"empty", ""},
  };
  for (const Case& c : changed) {
    WriteAll(file, c.bytes);
    HeldFile held;
    EXPECT_FALSE(held.Hold(file.c_str(), 7001, L"IDV")) << c.what;
    EXPECT_FALSE(held.StillAtItsPath()) << c.what;
  }
  // A resource the module does not have stands for an empty file.
  HeldFile empty;
  // This relies on the loop's last case, which left the file with no bytes.
  EXPECT_TRUE(empty.Hold(file.c_str(), 7002, L"IDV"));
  DeleteFileW(file.c_str());
}

TEST(HeldFile, WhileHeldNobodyWritesDeletesOrRenamesIt) {
  const std::wstring file = Scratch(L"held.bin"), other = Scratch(L"planted.bin");
  DeleteFileW(file.c_str());
  WriteAll(other, "planted");
  ASSERT_TRUE(WriteResourceToFile(7001, L"IDV", file.c_str(), nullptr));
  {
    HeldFile held;
    ASSERT_TRUE(held.Hold(file.c_str(), 7001, L"IDV"));
    // The writer offers every sharing mode, so its own request can't be what causes the refusal;
    // the held handle is.
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(file.c_str()));
    // Without the replace flag the move would fail just because the target exists, and would prove
    // nothing about the hold.
    EXPECT_FALSE(MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(held.StillAtItsPath());
  }
  // A file already open for writing elsewhere cannot be held.
  HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
  // Opening for writing now succeeds because the hold ended with the block above.
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  HeldFile late;
  // The writer shares reading, so a plain read would get through. Hold fails because it does not
  // tolerate a handle that can write.
  EXPECT_FALSE(late.Hold(file.c_str(), 7001, L"IDV"));
  CloseHandle(writer);
  DeleteFileW(file.c_str());
  DeleteFileW(other.c_str());
}

TEST(PayloadResourceId, FindsThePayloadFileWhateverItsLetterCase) {
  WORD id = 0;
  ASSERT_TRUE(PayloadResourceId("EventPost.exe", id));
  WORD again = 0;
  ASSERT_TRUE(PayloadResourceId("eventpost.EXE", again));
  EXPECT_EQ(id, again);
  EXPECT_GE(id, 5000);
  EXPECT_TRUE(PayloadResourceId("tagcode.dll", id));
  // The name must match in full: a beginning of a payload name, here one letter short, finds
  // nothing.
  EXPECT_FALSE(PayloadResourceId("EventPost.ex", id));
  EXPECT_FALSE(PayloadResourceId("", id));
}

}  // namespace
