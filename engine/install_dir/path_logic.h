// Platform-free decisions over code-page-936 path bytes and composed texts.
// Every function works on bounded buffers and reports text that does not fit.
#pragma once
#include <cstddef>

#include "base/fixed_str.h"

// "\" or "/" in a UTF-16 path.
bool IsSeparatorW(wchar_t c);
// The length of the root of a full UTF-16 path: "C:\" (or "C:" when no separator
// follows), "\\server\share"; 0 for any other.
size_t RootLength(const wchar_t* path);

// Lead bytes of double-byte characters in code page 936.
inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// True when text[pos] is the second byte of a double-byte character, found by
// walking the text from its start (a trail byte can be 0x5C, the backslash).
bool IsGbkTrailByte(const char* text, size_t pos);

// Removes trailing blanks, but never the first byte.
void TrimTrailingBlanks(PathA& dir);

// Over all 260 bytes: every backslash that is a separator becomes "/" in dir
// (a 0x5C trail byte stays); copy receives dir with all separators as "\".
void NormaliseToSlashes(PathA& dir, PathA& copy);

// Over all 260 bytes: every "/" becomes "\".
void SlashesToBackslashes(PathA& dir);

// Removes a final separator "\" (never the 0x5C trail byte of a double-byte
// character).
void DropTrailingBackslash(PathA& dir);

// The form the wizard's Enter key uses: removes a final separator "\" whenever
// the text is at least 5 bytes long (never the 0x5C trail byte of a double-byte
// character).
void DropTrailingBackslashLong(PathA& dir);

// Replaces every "?" by a blank; returns the length (0 for empty text).
int QuestionMarksToSpaces(char* text);

// out = a + b; false (out empty) when the result exceeds 259 bytes.
bool JoinPath(PathA& out, const char* a, const char* b);

// A command of the manifest is a program file name, optionally followed by a
// blank and its arguments. out = quote, dir, the program name, quote, then the
// rest of the command from its first blank on. dirSeparator is appended to dir
// when it is not 0. False (out empty) when it does not fit.
template <size_t N>
bool ComposeQuotedCommand(FixedStr<N>& out, const char* dir, char dirSeparator,
                          const char* command) {
  out.clear();
  size_t nameLen = 0;
  while (command[nameLen] && command[nameLen] != ' ') ++nameLen;
  bool ok = out.append('"') && out.append(dir) &&
            (dirSeparator == 0 || out.append(dirSeparator)) && out.append(command, nameLen) &&
            out.append('"') && out.append(command + nameLen);
  if (!ok) out.clear();
  return ok;
}

// Default target directory template expansion. The template is dir's content:
// an absolute path, a path relative to the current directory, or "{NAME}" +
// one separator + the rest. A name that is not set, a template whose "{" has no
// "}", and a result that would not fit in 260 bytes all give the fallback
// directory, an absolute path the user can see and change.
enum class EnvLookupResult { kUnset, kOk, kTooLong };
using EnvLookup = EnvLookupResult (*)(const char* name, PathA& value, void* context);
extern const char kFallbackTargetDir[];
void ExpandTargetTemplate(PathA& dir, EnvLookup lookup, void* context, const char* currentDir);

// The sales identifier in the installer's own path: the text after the first
// "+" of the file-name part (after the last separator, never a 0x5C trail
// byte) and before the last "." of the path, at least one byte, at most 299
// bytes.
bool ExtractSalesIdentifier(const char* modulePath, FixedStr<300>& id);

// A header record of earlier uninstall data is used only when it is not empty
// and holds neither "\" nor "/".
bool IsUsableRecord(const wchar_t* record);

// True when dir ends with a separator ("\" or "/") that is not the second byte
// of a double-byte character.
bool EndsWithSeparator(const char* dir);

// Why a directory may or may not be installed into. Judged on the resolved full
// path (code page 936, "\" separators): the text a user or caller typed can
// name the drive root or the Windows directory in many spellings ("C:",
// "C:\Games\..", "C:/").
enum class InstallDirVerdict {
  kAllowed,
  kEmpty,             // nothing but blanks
  kDriveRoot,         // "C:", "C:\", "\\server\share\" and the like
  kWindowsDir,        // the Windows directory or anything below it
  kDeviceName,        // a component names a device (CON, NUL, COM1, ...) or a device path
  kNotRepresentable,  // not code page 936 text (decided by the caller's conversion)
  kTooLong,           // over 258 bytes: no room for a separator within 259; or no room
                      // for the longest path or command built on it
  kNotAbsolute,       // the resolved path is not a drive or share path
  kIllegalCharacter,  // a character no file name may hold (< > : " | ? * or a control
                      // character), e.g. the "?" a lossy conversion leaves
  kLinkElsewhere,     // the directory itself is a link (junction, symbolic link, mount
                      // point) that does not lead to an earlier install of this product
};

// text: the directory as given, after "?" to blank and trimming; full: its
// resolved full path; windowsDir: the Windows directory. All code page 936.
// longestRelative: the length of the longest text the install builds on the
// directory and its separator (a payload path, a command line): all three must
// fit 259 bytes, or the install would lose that file or command.
InstallDirVerdict JudgeInstallDir(const char* text, const char* full, const char* windowsDir,
                                  size_t longestRelative = 0);

// True when path names dir itself or something below it. Separators "/" and
// "\" are the same, a trailing separator of either side plays no part, and ASCII
// letters compare without case (a case difference elsewhere answers false,
// which only ever keeps something).
bool IsPathInside(const wchar_t* path, const wchar_t* dir);

// True when a and b name the same directory (IsPathInside both ways).
bool IsSameDir(const wchar_t* a, const wchar_t* b);

// True when path names an entry directly in dir: dir, one separator, a name
// without separator.
bool IsDirectlyIn(const wchar_t* path, const wchar_t* dir);

// A file in the way of a new one is renamed aside to its name followed by
// kAsideSuffix and one to five decimal digits. True when entry is such a name of
// name (ASCII letters compared without case, as the file system does).
constexpr const wchar_t* kAsideSuffix = L".dvold";
bool IsAsideNameOf(const wchar_t* entry, const wchar_t* name);
