// Every payload program records how it was called: one UTF-8 line with the local
// time, its own path and its command line, appended to the journal file named by
// the environment variable DVINSTALL_JOURNAL (inherited from the installer), or
// C:\dvinstall-journal.txt when that is not set.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cwchar>

inline void AppendUtf8(HANDLE file, const wchar_t* text) {
  char buf[8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, sizeof(buf), nullptr, nullptr);
  if (n > 1) {
    DWORD written = 0;
    WriteFile(file, buf, static_cast<DWORD>(n - 1), &written, nullptr);
  }
}

inline void WriteJournal(const wchar_t* extra = nullptr) {
  wchar_t path[MAX_PATH] = L"C:\\dvinstall-journal.txt";
  DWORD n = GetEnvironmentVariableW(L"DVINSTALL_JOURNAL", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) lstrcpynW(path, L"C:\\dvinstall-journal.txt", MAX_PATH);
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t line[4096];
  _snwprintf(line, 4095, L"%04u-%02u-%02u %02u:%02u:%02u.%03u\t%ls\t%ls%ls%ls\r\n", t.wYear,
             t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, self,
             GetCommandLineW(), extra ? L"\t" : L"", extra ? extra : L"");
  line[4095] = 0;
  // Several programs may write at once: retry briefly while another holds it.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      AppendUtf8(f, line);
      CloseHandle(f);
      return;
    }
    Sleep(20);
  }
}

// Optional delay before exiting, for tests of the installer's bounded waits:
// DVINSTALL_<NAME>_SLEEP_MS.
inline void SleepIfAsked(const wchar_t* variable) {
  wchar_t value[32];
  DWORD n = GetEnvironmentVariableW(variable, value, 32);
  if (n > 0 && n < 32) Sleep(static_cast<DWORD>(_wtoi(value)));
}
