#include "platform/process.h"

#include <sys/resource.h>

namespace platform {

void raisePriority() {
    // A negative nice value needs privileges; without them the call fails and
    // the game runs at normal priority, which is fine.
    (void)setpriority(PRIO_PROCESS, 0, -10);
}

// A program here always has its standard streams from whoever started it.
void connectConsole() {}

void finishStartupMessages(bool, const char*) {}

} // namespace platform
