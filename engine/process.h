// Starting child processes with short bounded waits. Handles are closed after
// the wait; a child that outlives the wait keeps running.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

// Code-page-936 command line of at most 1199 bytes; waits at most 1000 ms.
void RunProcessWaitA(const char* commandLine);
// UTF-16 command line; waits at most 3000 ms.
void RunProcessWaitW(const wchar_t* commandLine);
// Starts dir + "\" + fileName (the "\" only when dir does not end in one)
// without waiting: the installed client, from the worker's final directory.
void LaunchInstalledProgram(const PathA& dir, const wchar_t* fileName);

// The start-up information of every bounded child: the normal show state.
template <typename StartupInfo>
StartupInfo NormalWindowStartup() {
  StartupInfo startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  return startup;
}
