// Starting the installed client.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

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
