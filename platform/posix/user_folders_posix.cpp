#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

std::string settingsFolder() {
    // The base directory specification: a relative path in the variable is
    // to be ignored, as is an empty one.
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
