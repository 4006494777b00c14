# Sourced by scripts/test-windows and scripts/build-windows, which run the
# Windows build's programs under Wine.

# use_wine_prefix DIR: every Wine process of this run uses the private prefix
# DIR, never the user's own, with no debug channels on stderr and no Mono or
# Gecko installers (nothing here needs them).
use_wine_prefix() {
  export WINEPREFIX="$1"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
}

# start_wine_server: a persistent Wine server for the prefix, with wineboot
# having brought the prefix's services up before anything runs. ctest waits
# for the Wine server that each test leaves behind unless one is already up.
# A server left by an earlier run keeps that run's display: it goes first.
start_wine_server() {
  stop_wine_server
  wineserver -w
  wineserver -p
  wine wineboot >/dev/null 2>&1
}

stop_wine_server() { wineserver -k 2>/dev/null || true; }
