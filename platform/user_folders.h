// Where the game keeps what it remembers for the user between runs.
//
// Called on the main thread by the entry, before and after a session. The
// folders need not exist yet: whoever writes into one makes it first.
#pragma once

#include <string>

namespace platform {

// The folder of the user's settings for this game: on Linux
// $XDG_CONFIG_HOME/derivar, or ~/.config/derivar when that is unset or not
// an absolute path; on Windows the user's application-data folder's
// "derivar". Empty when the system names no such place (no home folder).
std::string settingsFolder();

} // namespace platform
