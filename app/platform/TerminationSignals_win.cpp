#include "TerminationSignals.h"

// A Windows program with a window learns of a logout or shutdown from WM_QUERYENDSESSION and
// WM_ENDSESSION, which the toolkit turns into commitDataRequest and a spontaneous quit for the
// window to answer; there is no signal to wait for.
void quitOnTerminationSignals() {}
