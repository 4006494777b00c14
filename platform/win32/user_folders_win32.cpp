#include "platform/user_folders.h"

#include <cstdlib>

namespace platform {

std::string settingsFolder() {
    // The roaming application-data folder, as the system names it for the
    // user (C:\Users\NAME\AppData\Roaming, or wherever it was moved).
    const char* appData = std::getenv("APPDATA");
    if (appData != nullptr && appData[0] != '\0') {
        return std::string(appData) + "\\derivar";
    }
    return {};
}

std::string dataFolder() {
    // Windows keeps one application-data folder for both: the scores and
    // their replays sit beside the settings file.
    return settingsFolder();
}

} // namespace platform
