// Free space on the drive of a path, in megabytes, as the pages test it.
#pragma once

// Total free bytes of the volume that holds the folder in front of path's last
// part (FreeSpaceFolderLength: a drive letter's, a share's, or the drive a linked
// folder leads to), not the caller's quota; 0 when the query fails.
float GetFreeMegabytes(const wchar_t* path);
