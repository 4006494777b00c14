#!/usr/bin/env bash
# Screenshot of the game's attract screen for docs/attract-screen.png:
#
#   tools/atlas/capture-attract-screen.sh build/release/app/derivar docs/attract-screen.png
#
# Runs the real game on a private X server (800x600), answers the full-screen
# question with Escape (windowed), waits for the attract screen and saves the
# game window. Everything started here is stopped on exit.
set -euo pipefail

GAME=${1:?usage: $0 path/to/derivar OUT.png}
OUT=${2:?usage: $0 path/to/derivar OUT.png}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/derivar-shot.XXXXXX")
XVFB_PID=
GAME_PID=
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: retries COMMAND every 50 ms for SECONDS.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}

exec {fd}>"$WORK/display"
Xvfb -displayfd "$fd" -screen 0 800x600x24 -r -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
exec {fd}>&-
wait_for 10 test -s "$WORK/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$WORK/display")"

SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "$GAME" >"$WORK/game.log" 2>&1 &
GAME_PID=$!

# The question box's title is a UTF-8 property: xwininfo lists it.
box() { xwininfo -root -tree | grep -F '"Start FullScreen?":' | awk '{print $1}' | grep .; }
wait_for 10 box || { echo "no start question appeared" >&2; exit 1; }
xdotool windowfocus --sync "$(box | head -n 1)" key Escape

window() { xdotool search --name '^DERIVAR$' | head -n 1 | grep .; }
wait_for 10 window || { echo "the game window did not appear" >&2; exit 1; }
# Let the title bounce for a while, then take the first frame that shows the
# blinking "INSERT COIN(S)" line (pink pixels where it is drawn).
sleep 1.5
coin_line_shown() {
    import -window "$(window)" "$WORK/shot.png"
    [ "$(convert "$WORK/shot.png" -crop 300x30+170+392 -format '%[fx:maxima.r > 0.5]' info:)" = 1 ]
}
wait_for 10 coin_line_shown || { echo "the coin line never showed" >&2; exit 1; }
cp "$WORK/shot.png" "$OUT"
echo "wrote $OUT"
