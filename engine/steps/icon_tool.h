// The icon tool: the product's own program that installs the client's animated
// link icon, run once after the links are made (the wizard's quick-launch box).
#pragma once

struct InstallDirs;
class InstallDirectory;
// Started through the install directory's door (InstallDirectory::RunProgram).
void RunIconAnimationTool(const InstallDirs& dirs, InstallDirectory& door);
