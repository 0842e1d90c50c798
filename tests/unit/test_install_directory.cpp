// The install directory's door: what it holds once proved, and where it makes files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "tests/unit/scratch_files.h"
#include "engine/file_ops.h"
#include "engine/install_dir/directory_pins.h"
#include "engine/install_dir/install_directory.h"
#include "engine/install_dir/install_dirs.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A payload file's path as the worker makes it: the directory's "/" form, then the
// record.
PathW Below(const InstallDirs& dirs, const char* record) {
  PathA narrow;
  PathW wide;
  EXPECT_TRUE(JoinPath(narrow, dirs.slashed.c_str(), record) && GbkToWide(narrow.c_str(), wide));
  return wide;
}

size_t FolderEnd(const PathW& path) {
  size_t n = path.length();
  while (n > 0 && path[n - 1] != L'/' && path[n - 1] != L'\\') --n;
  return n;
}

TEST(InstallDirectory, AFolderProvedOnceTakesItsNextFilesWhateverItsNameLeadsToSince) {
  const std::wstring root = L"C:\\dv_door_kept";
  DeleteDirectoryTree(root.c_str());
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  const TargetDir target = JudgeTargetDir("C:\\dv_door_kept");
  ASSERT_TRUE(target.allowed());
  {
    DirectoryPins pins;
    pins.Pin(target.forms.wide.c_str());
    InstallDirectory door(target.forms, pins);
    door.Hold();
    ASSERT_TRUE(door.held());
    const PathW first = Below(target.forms, "sub\\a.txt");
    DWORD error = ERROR_SUCCESS;
    HANDLE folder = door.PayloadFolder(first, FolderEnd(first), error);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE) << error;
    ASSERT_TRUE(Exists(root + L"\\sub"));
    // The folder's name given to another folder after it was proved: the next file
    // of the folder goes where the first went, below the handle held, and nothing
    // is opened or made by the name again.
    ASSERT_TRUE(MoveFileW((root + L"\\sub").c_str(), (root + L"\\sub.away").c_str()));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\sub").c_str(), nullptr));
    const PathW second = Below(target.forms, "sub\\b.txt");
    HANDLE again = door.PayloadFolder(second, FolderEnd(second), error);
    EXPECT_EQ(again, folder);
    bool created = false;
    HANDLE file = door.NewFile(again, L"b.txt", second.c_str(), created);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(created);
    EXPECT_TRUE(Exists(root + L"\\sub.away\\b.txt"));
    EXPECT_FALSE(Exists(root + L"\\sub\\b.txt"));
    // Once the door lets its folders go, the next file's folder is proved anew: the
    // folder at the name now.
    door.CloseFolders();
    const PathW third = Below(target.forms, "sub\\c.txt");
    HANDLE anew = door.PayloadFolder(third, FolderEnd(third), error);
    ASSERT_NE(anew, INVALID_HANDLE_VALUE) << error;
    file = door.NewFile(anew, L"c.txt", third.c_str(), created);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(Exists(root + L"\\sub\\c.txt"));
    EXPECT_FALSE(door.changed());
  }
  DeleteDirectoryTree(root.c_str());
}

// A payload file's identity is had without asking its volume again (a dear call):
// its index and size from the handle, the volume its folder's. It is the identity
// the end check reads back through the file's path.
TEST(InstallDirectory, AFileMadeBelowTheDirectoryIsKnownAsTheEndCheckKnowsIt) {
  const std::wstring root = L"C:\\dv_door_identity";
  DeleteDirectoryTree(root.c_str());
  ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  const TargetDir target = JudgeTargetDir("C:\\dv_door_identity");
  ASSERT_TRUE(target.allowed());
  {
    DirectoryPins pins;
    pins.Pin(target.forms.wide.c_str());
    InstallDirectory door(target.forms, pins);
    door.Hold();
    DWORD volume = 0;
    ASSERT_TRUE(door.Volume(volume));
    const PathW path = Below(target.forms, "sub\\a.bin");
    DWORD error = ERROR_SUCCESS;
    HANDLE folder = door.PayloadFolder(path, FolderEnd(path), error);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE) << error;
    bool created = false;
    HANDLE file = door.NewFile(folder, L"a.bin", path.c_str(), created);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FileIdentity written = {};
    ASSERT_TRUE(WriteResourceInto(file, 7001, L"IDV", &written, &volume));
    FileIdentity asked = {};
    HANDLE again = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(IdentifyFile(again, asked));
    CloseHandle(again);
    EXPECT_TRUE(SameIdentity(written, asked));
    EXPECT_GT(written.size, 0u);
    EXPECT_TRUE(door.FileStill(path, written));
  }
  DeleteDirectoryTree(root.c_str());
}

}  // namespace
