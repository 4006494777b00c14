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

// The folder of what the game keeps for the user (the best scores and their
// replays): on Linux $XDG_DATA_HOME/derivar, or ~/.local/share/derivar when
// that is unset or not an absolute path; on Windows the same folder as the
// settings. Empty when the system names no such place.
std::string dataFolder();

} // namespace platform
