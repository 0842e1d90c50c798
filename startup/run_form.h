// Choosing the run form from the argument vector. Platform-free.
#pragma once

enum class RunForm { kS6, kS5, kS4, kSD, kInteractive };

// argc counts the program name; argv1IsSilent says whether argv[1] is
// "/verysilent" or "/s" in any letter case.
RunForm SelectRunForm(int argc, bool argv1IsSilent);

// Reads text like wcstol with base 10: leading white space and a sign are
// accepted, reading stops at the first non-digit, no digits reads as 0.
long ReadIntArgument(const wchar_t* text);
