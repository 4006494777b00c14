// Process-wide settings the shell makes once at start-up.
#pragma once

namespace platform {

// Called by the entry after the window is up: asks the system to schedule the
// game ahead of ordinary work. Refused when not permitted, silently.
void raisePriority();

// Called by main() before anything is printed. Where a windowed program has
// no standard output of its own (Windows), its stdout and stderr are joined
// to the console it was started from, if any; a stream the caller already
// sent to a file or a pipe stays where it goes. Started with no console at
// all (from the desktop), what goes to stderr is kept for
// finishStartupMessages(). Elsewhere the standard streams are already there
// and nothing changes.
void connectConsole();

// Called by main() once the command line is read. With `show`, what was
// kept from stderr, if anything, is shown in a message box under `caption`
// (a bad command line seen by nobody otherwise); either way, from here on
// nothing more is kept.
void finishStartupMessages(bool show, const char* caption);

} // namespace platform
