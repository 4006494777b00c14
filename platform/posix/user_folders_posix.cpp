#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

namespace {

// $VARIABLE/derivar, or else $HOME/FALLBACK/derivar. A relative or empty
// variable does not count: the folder must not move with the directory the
// game was started from.
std::string userFolder(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    if (set != nullptr && set[0] == '/') {
        return std::string(set) + "/derivar";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/" + fallback + "/derivar";
    }
    return {};
}

} // namespace

std::string settingsFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

std::string dataFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace platform
