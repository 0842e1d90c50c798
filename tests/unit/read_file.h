// The bytes of a file as the tests compare them; "<missing>" when it can't be opened.
#pragma once
#include <windows.h>

#include <string>

inline std::string ReadFileBytes(const wchar_t* path) {
  std::string out;
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got) out.append(buf, got);
  CloseHandle(f);
  return out;
}
