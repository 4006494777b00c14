#!/usr/bin/env bash
# Makes the Wine prefix that the end-to-end tests under Wine share (once per
# run: making one takes several seconds, starting a game in a ready one a
# fraction of that) and sets Managed=N in it: with no window manager, each
# window that Wine leaves to a manager waits 2 s on every unmap (a message box
# answered, a window destroyed) for a manager that never comes.
# A prefix left by an earlier run is kept (wineboot updates it only when Wine
# itself has changed).
set -euo pipefail

export WINEPREFIX=${1:?usage: $0 path/to/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# No display: making the prefix is faster without one, and no X server has to
# be up for it.
unset DISPLAY

log=$(mktemp "${TMPDIR:-/tmp}/derivar-wineprefix.XXXXXX")
stop() {
    wineserver -k >>"$log" 2>&1 </dev/null || true
    timeout 10 wineserver -w >>"$log" 2>&1 </dev/null || true
}
finish() {
    status=$?
    stop
    [ "$status" -eq 0 ] || cat "$log" >&2
    rm -f "$log"
}
trap finish EXIT

mkdir -p "$WINEPREFIX"
# Output to the log, never to the test's stdout: a Wine server holding that
# pipe would keep ctest waiting.
timeout 120 wineboot >>"$log" 2>&1 </dev/null || { echo "FAIL: wineboot failed" >&2; exit 1; }
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$log" 2>&1 </dev/null ||
    { echo "FAIL: could not set Managed=N" >&2; exit 1; }
stop
# The registry is written when the server ends: read the setting back.
grep -A3 -F '[Software\\Wine\\X11 Driver]' "$WINEPREFIX/user.reg" | grep -qx '"Managed"="N"' ||
    { echo "FAIL: Managed=N is not in the prefix's registry" >&2; exit 1; }
echo "Wine prefix ready: $WINEPREFIX"
