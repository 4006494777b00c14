// What a game that runs inside a web page tells the page around it. Only
// the browser backend provides these; the shell's browser entry
// (app/web_main.cpp) calls them on the main thread.
#pragma once

#include <string>

namespace platform {

// Offers the file at `path`, in the program's own file system, as a
// download named `name`, under the label `label`. A later offer with the
// same name replaces the earlier one.
void offerDownload(const std::string& path, const std::string& name, const std::string& label);

// The session is over: the page shows `text` in place of the game.
void showSessionEnded(const std::string& text);

// Copies the user's settings and data folders (platform/user_folders.h), as
// they are now, to the page's local storage, which fills them again before
// the next page's game starts. Called after the game may have written there.
void keepUserFiles();

} // namespace platform
