// install.log: the plain-text trace at the fixed path C:\Windows\install.log,
// written in text mode (line feed stored as CR LF), code page 936, opened and
// closed around each writer's lines.
#pragma once
#include <cstdio>

constexpr const wchar_t* kInstallLogPath = L"C:\\Windows\\install.log";

// Opens the log for appending (create when missing) or, with truncate, for
// writing from empty. Null when it can't be opened; writers then skip their lines.
FILE* OpenInstallLog(bool truncate);
// Writes one line (text + line feed); the text is UTF-16, stored as code page 936.
void LogLineW(FILE* log, const wchar_t* text);
void LogLineA(FILE* log, const char* text);

// path, three blanks, the error code in signed decimal.
void AppendInstallLog(const wchar_t* path, long errorCode);
