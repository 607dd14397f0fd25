#pragma once

namespace vc {

// Waits at least `ms` milliseconds while the event loop keeps running, so timers
// and clicks are handled meanwhile; returns early once the application quits.
// Re-entrant by design: callers must expect any handler to run inside it.
void delay(int ms);

// True once the application has started to quit; `delay` then returns at once.
bool applicationQuitting();
// Called by the shutdown so that waits still running end at once.
void markApplicationQuitting();

} // namespace vc
