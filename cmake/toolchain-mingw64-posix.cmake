# Cross-building for 64-bit Windows with mingw-w64's GCC in its posix thread
# model (std::thread, std::mutex). The programs it makes run here under Wine,
# which is also what runs the tests: CMAKE_CROSSCOMPILING_EMULATOR is
# wine-run.sh beside this file, which starts a program Wine failed to start
# once more.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DERIVAR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DERIVAR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DERIVAR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DERIVAR_MINGW_PREFIX}-windres)

# Libraries, headers and packages from the mingw sysroot only; programs run at
# build time from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DERIVAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
