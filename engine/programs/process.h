// Starting the installed client.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"

// Starts dir + "\" + fileName (the "\" only when dir does not end in one)
// without waiting: the installed client, from the worker's final directory.
void LaunchInstalledProgram(const PathA& dir, const wchar_t* fileName);
