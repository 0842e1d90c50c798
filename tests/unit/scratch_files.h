// What the tests make and remove in their scratch folders, with the installer's own
// calls where the installer makes the same thing.
#pragma once
#include <windows.h>

#include <string>

#include "engine/file_ops.h"

// Resource (id, type) of the test program written to path as a new file, as the
// installer writes a file (CreateNewFile, then WriteResourceInto).
inline bool WriteResourceToFile(WORD id, const wchar_t* type, const wchar_t* path,
                                FileIdentity* written) {
  HANDLE file = CreateNewFile(path);
  return file != INVALID_HANDLE_VALUE && WriteResourceInto(file, id, type, written);
}

// A scratch folder removed with everything below it; a link met on the way is
// removed itself, never descended (what it leads to lies outside the scratch).
inline void DeleteDirectoryTree(const wchar_t* path) {
  std::wstring base = path;
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetFileAttributesW(base.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(base.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") DeleteDirectoryTree((base + L"\\" + name).c_str());
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
  }
  SetCurrentDirectoryW(L"C:\\");
  RemoveDirectoryW(base.c_str());
}
