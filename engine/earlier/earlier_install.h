// Whether a directory holds an earlier install of this product, judged only by
// what this product leaves there: its client, or uninstall data in the shape
// this installer writes, or the registry naming the directory as its location.
// A folder of the same name, or a generic name such as "Uninstall.exe" that any
// program may leave, is no sign: the removal list would then delete another
// product's "data\", "config\" and "log\".
#pragma once

bool HoldsEarlierInstall(const wchar_t* dir);
