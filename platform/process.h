// Process-wide settings the shell makes once at start-up.
#pragma once

namespace platform {

// Called by the entry after the window is up: asks the system to schedule the
// game ahead of ordinary work. Refused when not permitted, silently.
void raisePriority();

} // namespace platform
