// Usage events through the embedded reporter "EXE"/3001.
#pragma once

// False when the reporter's own resource, or the digest table that lists it, is
// damaged (engine/package_check.h): nothing was copied or run,
// and install.log has the one line naming the damage. True otherwise, whether or not
// the event could be reported.
[[nodiscard]] bool ReportUsageEvent(const char* eventText);
