// A payload program that only records its call (and optionally lingers).
// PROGRAM_SLEEP_VARIABLE names the environment variable of its test delay.
// PROGRAM_NOTE, when defined, is added to its journal line.
#include "journal.h"

#ifndef PROGRAM_NOTE
#define PROGRAM_NOTE nullptr
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  WriteJournal(PROGRAM_NOTE);
  SleepIfAsked(PROGRAM_SLEEP_VARIABLE);
  return 0;
}
