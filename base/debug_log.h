// The interactive run's own trace: lines a window or control could not make
// good on (a picture not decoded, no room for one), sent to the system debugger
// output (OutputDebugStringA, prefixed "DVInstall: "). A debugger or a debug
// viewer shows them on Windows; under Wine they reach the program's standard
// error with WINEDEBUG=warn+debugstr, which the wizard tests read. install.log is
// the install's record and starts afresh with each install, so the pages do not
// write there.
#pragma once

// One line, printf-style (format and arguments as for snprintf), cut at 511
// bytes; a line feed is added.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go instead of the debugger output (null: back to it); returns
// the one set before. For tests that read what was logged.
using DebugLogSink = void (*)(const char* line);
DebugLogSink SetDebugLogSink(DebugLogSink sink);
