# The Wine environment of everything here that runs the Windows build's
# programs under Wine: scripts/test-windows and scripts/build-windows, and the
# end-to-end tests (tests/e2e/drivers/wine.sh), which make a prefix of their
# own. Sourced. What the Wine servers and wineboot print goes to the file
# named by WINE_LOG (nowhere by default): a Wine process left holding a
# test's standard output would keep ctest waiting for it.

# use_wine_prefix DIR: every Wine process started from here on uses the
# private prefix DIR (made absolute: Wine takes no other), never the user's
# own, with no debug channels on stderr and no Mono or Gecko installers
# (nothing here needs them).
use_wine_prefix() {
  WINEPREFIX=$(realpath -m "$1")
  export WINEPREFIX
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
}

# start_wine_server: a persistent Wine server for the prefix, with wineboot
# having brought the prefix's services up before anything runs (a program
# started while the server still starts them takes most of a second longer,
# and ctest waits for the server each test would otherwise leave behind).
# A server left by an earlier run keeps that run's X display: it goes first.
start_wine_server() {
  stop_wine_server
  wineserver -p >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null || return 1
  timeout 60 wine wineboot >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null
}

# stop_wine_server: ends the prefix's Wine server and every Wine process of
# the prefix, and waits (bounded) until the server is gone.
stop_wine_server() {
  wineserver -k >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null || true
  timeout 10 wineserver -w >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null || true
}

# make_wine_prefix: creates (or, when Wine has changed, updates) the prefix
# with no display (faster, and no X server needs to be up), and sets
# Managed=N in it: with no window manager, each window that Wine leaves to a
# manager waits 2 s on every unmap (a message box answered, a window
# destroyed) for a manager that never comes. Says what failed.
make_wine_prefix() {
  (
    unset DISPLAY
    timeout 120 wineboot >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null || { echo "wineboot failed" >&2; exit 1; }
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      >>"${WINE_LOG:-/dev/null}" 2>&1 </dev/null || { echo "could not set Managed=N" >&2; exit 1; }
    stop_wine_server
    # The registry is written when the server ends: read the setting back.
    grep -A3 -F '[Software\\Wine\\X11 Driver]' "$WINEPREFIX/user.reg" | grep -qx '"Managed"="N"' ||
      { echo "Managed=N is not in the prefix's registry" >&2; exit 1; }
  )
}
