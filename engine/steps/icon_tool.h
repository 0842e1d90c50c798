// The icon tool: the product's own program that installs the client's animated
// link icon, run once after the links are made (the wizard's quick-launch box).
#pragma once

struct InstallDirs;
struct MachineFacts;
class InstallDirectory;
// The tool's 64-bit build on 64-bit Windows (a 64-bit installer, or a 32-bit one
// under WoW64 as Detect found it: machine_facts.h), else its 32-bit build; started
// through the install directory's door (InstallDirectory::RunProgram).
void RunIconAnimationTool(const InstallDirs& dirs, const MachineFacts& facts,
                          InstallDirectory& door);
