// Resources copied through the installer's own file: the bytes that arrive, where
// they lie in the file, and which file is taken for the running image.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/unit/scratch_files.h"
#include "engine/file_ops.h"
#include "engine/image_layout.h"
#include "engine/image_source.h"
#include "tests/unit/read_file.h"

namespace {

// 7003 (generated at build time) is larger than the copy's 1 MB buffer and ends
// inside a chunk.
constexpr WORD kLargeId = 7003;
constexpr size_t kLargeSize = 2621440 + 4099;

std::string ResourceBytes(WORD id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"IDV");
  if (!found) return "<missing>";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(bytes, SizeofResource(nullptr, found));
}

std::wstring ModulePath() {
  wchar_t path[1024] = L"";
  GetModuleFileNameW(nullptr, path, 1024);
  return path;
}

std::wstring TempFile(const wchar_t* name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"dvunit_" + name;
}

TEST(WriteImageBytes, ALargeResourceArrivesByteForByteReadFromTheFile) {
  std::wstring file = TempFile(L"large.bin");
  DeleteFileW(file.c_str());
  long before = ImageBytesReadFromFile();
  ASSERT_TRUE(WriteResourceToFile(kLargeId, L"IDV", file.c_str(), nullptr));
  std::string expected = ResourceBytes(kLargeId);
  ASSERT_EQ(expected.size(), kLargeSize);
  std::string written = ReadFileBytes(file.c_str());
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the copy differs from the resource";
  EXPECT_EQ(ImageBytesReadFromFile(), before + 1) << "written from the image, not the file";
  DeleteFileW(file.c_str());
}

TEST(ImageRangeFileOffset, TheProgramsResourcesLieWhereItsSectionTableSays) {
  auto base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  std::string image = ReadFileBytes(ModulePath().c_str());
  for (WORD id : {WORD{7001}, kLargeId}) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), L"IDV");
    ASSERT_NE(found, nullptr) << id;
    auto bytes = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
    DWORD size = SizeofResource(nullptr, found);
    uint32_t offset = 0;
    ASSERT_TRUE(ImageRangeFileOffset(base, 4096, static_cast<uint32_t>(bytes - base), size, offset))
        << id;
    ASSERT_LE(offset + static_cast<size_t>(size), image.size()) << id;
    EXPECT_TRUE(image.compare(offset, size, reinterpret_cast<const char*>(bytes), size) == 0) << id;
  }
}

TEST(OpenRunningImageFile, HoldsTheImageItselfAndRefusesACopy) {
  std::wstring path = ModulePath();
  HANDLE held = OpenRunningImageFile(path.c_str());
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // While held, nobody writes it or puts another file in its place.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  std::wstring moved = TempFile(L"moved.exe");
  EXPECT_FALSE(MoveFileW(path.c_str(), moved.c_str()));
  CloseHandle(held);

  // The same bytes in another file are not the running image.
  std::wstring copy = TempFile(L"copy.exe");
  ASSERT_TRUE(CopyFileW(path.c_str(), copy.c_str(), FALSE));
  HANDLE other = OpenRunningImageFile(copy.c_str());
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  DeleteFileW(copy.c_str());
}

}  // namespace
