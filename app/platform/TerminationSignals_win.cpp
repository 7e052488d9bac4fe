#include "TerminationSignals.h"

// A Windows program with a window learns of a logout or shutdown from WM_ENDSESSION, which
// the toolkit turns into commitDataRequest; there is no signal to wait for.
void quitOnTerminationSignals() {}
