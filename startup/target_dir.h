// Filling InstallState.targetDir before the user or the worker sees it.
#pragma once

void ResolveDefaultTargetDir();
int QuestionMarksToSpaces(char* text);
bool LoadPreviousInstallLocation();
bool AcceptTargetDirPath(const wchar_t* pathW);
