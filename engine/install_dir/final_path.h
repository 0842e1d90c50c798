// Where a directory really leads. The text of a path can pass every check while
// a junction, a symbolic link, a mapped drive letter or a share on the way sends
// it to the Windows directory or a drive root; a local user can prepare any of
// them (folders and junctions at the drive root are theirs to make).
#pragma once
#include "base/fixed_str.h"
#include "engine/install_dir/path_logic.h"


// The real place of path: its deepest existing part resolved to its final path
// (GetFinalPathNameByHandleW, every link followed), the rest appended. False
// when the existing part cannot be opened or the result does not fit.
bool FinalPathOf(const wchar_t* path, PathW& real);

// Where a folder really leads, against the Windows directory (compared by volume
// and file index, every link followed): outside it, in its Temp folder or below
// (the TEMP of services and of the SYSTEM account), or elsewhere in it.
enum class WindowsPlace { kOutside, kTemp, kInside };
WindowsPlace PlaceInWindowsDir(const wchar_t* path);

// Judges full (a resolved full path already allowed as text) where it really
// leads: refused like its text would be when that is the Windows directory, a
// drive root or below the Windows directory (windowsDir, code page 936); and
// kLinkElsewhere when the directory itself exists as a link that does not lead
// to the directory this product's Uninstall entry under HKEY_LOCAL_MACHINE
// names as its InstallLocation (a link higher up, a games folder moved to
// another drive, stays allowed).
InstallDirVerdict JudgeWhereItLeads(const wchar_t* full, const char* windowsDir);
