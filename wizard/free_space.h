// Free space on the drive of a path, in megabytes, as the pages test it.
#pragma once

// Total free bytes of the volume of path's first two characters (drive letter
// and colon), not the caller's quota; 0 when the query fails.
float GetFreeMegabytes(const wchar_t* path);
