# The browser build: Debian's Emscripten, whose system libraries come
# prebuilt (nothing is fetched or built on first use). The programs it makes
# that run during the build (the icon drawer) run under Node.js through
# node-run.sh beside this file.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/node-run.sh)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
