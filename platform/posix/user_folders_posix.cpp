#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

std::string settingsFolder() {
    // A relative or empty XDG_CONFIG_HOME does not count: the folder must
    // not move with the directory the game was started from.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/derivar";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/derivar";
    }
    return {};
}

} // namespace platform
