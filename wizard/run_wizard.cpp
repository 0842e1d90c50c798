#include "startup/run_wizard.h"

// The interactive wizard arrives with the skinned windows; until then an
// interactive start ends at once.
int RunWizard(HINSTANCE, LPWSTR, int) { return 0; }
