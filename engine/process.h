// Starting child processes with short bounded waits. Handles are closed after
// the wait; a child that outlives the wait keeps running.
#pragma once

#include "base/fixed_str.h"

// Code-page-936 command line of at most 1199 bytes; waits at most 1000 ms.
void RunProcessWaitA(const char* commandLine);
// UTF-16 command line; waits at most 3000 ms.
void RunProcessWaitW(const wchar_t* commandLine);
// Starts dir + "\" + fileName (the "\" only when dir does not end in one)
// without waiting: the installed client, from the worker's final directory.
void LaunchInstalledProgram(const PathA& dir, const wchar_t* fileName);
