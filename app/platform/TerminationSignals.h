#pragma once

// Turns the termination signals a logout or shutdown sends (SIGTERM, SIGHUP, SIGINT) into an
// orderly quit of the event loop, so that the window's clean-up runs and unsaved changes
// reach their recovery copy. Does nothing where there are no such signals.
void quitOnTerminationSignals();
