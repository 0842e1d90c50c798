/*
 * Picks the run form from the argument count and parses numeric arguments.
 */
#include "startup/run_form.h"

#include <cwchar>

RunForm SelectRunForm(int argc, bool argv1IsSilent) {
  if (argc < 2 || !argv1IsSilent) return RunForm::kInteractive;
  if (argc == 6) return RunForm::kS6;
  if (argc == 5) return RunForm::kS5;
  if (argc == 4) return RunForm::kS4;
  // Reached with argc 2, 3 or above 6.
  return RunForm::kSD;
}

long ReadIntArgument(const wchar_t* text) {
  if (!text) return 0;
  return std::wcstol(text, nullptr, 10);
}
