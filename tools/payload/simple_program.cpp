// A payload program that only records its call (and optionally lingers).
// PROGRAM_SLEEP_VARIABLE names the environment variable of its test delay.
#include "journal.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  WriteJournal();
  SleepIfAsked(PROGRAM_SLEEP_VARIABLE);
  return 0;
}
