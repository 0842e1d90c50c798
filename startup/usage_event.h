// Usage events through the embedded reporter "EXE"/3001.
#pragma once

void ReportUsageEvent(const char* eventText);
