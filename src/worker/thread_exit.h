#pragma once
// Ending a thread at program exit without destroying one that still runs (that aborts the program).
#include <QThread>

namespace tirven::worker {

// Asks `thread` to quit and waits at most `timeout_ms` for it. When it has finished, returns true
// and the caller may destroy it. When it still runs, returns false after detaching it from its Qt
// parent, so that no owner deletes it; it is left to run until the process ends.
bool finish_thread(QThread* thread, int timeout_ms = 3000);

}  // namespace tirven::worker
