// The signals that end the program (SIGINT, SIGTERM, SIGHUP) as the waits
// on files see them: a handler records one, and every wait that it breaks,
// or that is about to begin, ends as stopped rather than going on.
#pragma once

namespace korvel {

// The signal recorded, or 0. Any thread may read it.
int pending_signal();

// What a handler calls: only sets what every thread may read.
void record_ending_signal(int sig);

}  // namespace korvel
