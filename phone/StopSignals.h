#pragma once

// SIGINT and SIGTERM end the application as closing its window does: the main loop quits, so
// the stores are written out before the process ends. Call once, after the application object
// exists.
void quitOnStopSignals();
