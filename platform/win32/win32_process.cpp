#include "platform/process.h"

#include <windows.h>

namespace platform {

void raisePriority() {
    // Refused without the right to raise it; the game then runs at normal
    // priority, which is fine.
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

} // namespace platform
