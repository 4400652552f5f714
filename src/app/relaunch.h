#pragma once
// The new start of the program after a theme change.
#include <QString>

class QLocalServer;

namespace tirven::app {

// Closes the single-instance channel, then starts `program` anew in the folder `root` as a
// process of its own (not a child of this one, so it outlives us). Call it once the event loop has
// returned: the new process then takes the channel instead of handing itself over to us. A failed
// start is logged. Returns whether the new process started.
bool relaunch(QLocalServer* channel, const QString& program, const QString& root);

}  // namespace tirven::app
