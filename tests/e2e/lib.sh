# Shared by the end-to-end tests: a private X server, the real game under it,
# keys sent as a person would, screenshots, and waits that always end.
# Source it with the game binary as $1. Everything started here is stopped on
# exit, whatever way the test ends.
set -euo pipefail

GAME=${1:?usage: $0 path/to/derivar}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/derivar-e2e.XXXXXX")
XVFB_PID=
GAME_PID=
GAME_STATUS=

cleanup() {
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    # E2E_KEEP=DIR keeps what the test recorded (screenshots, captures,
    # the game's output) in DIR for a look after it ends.
    if [ -n "${E2E_KEEP:-}" ]; then
        mkdir -p "$E2E_KEEP" && cp -r "$WORK"/. "$E2E_KEEP"/ || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/game.err" ]; then
        echo "--- game stderr" >&2
        cat "$WORK/game.err" >&2
    fi
    exit 1
}

now_ms() { date +%s%3N; }

# wait_for SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds;
# false when SECONDS pass first.
wait_for() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# start_x [SCREEN [XVFB_ARG...]]: a private X server, 800x600x24 by default,
# key auto-repeat off, and no reset when the last client leaves (a game
# started right after another one ended would meet a server in mid-reset);
# sets DISPLAY.
start_x() {
    local screen=${1:-800x600x24}
    shift $(($# > 0 ? 1 : 0))
    exec {displayfd}>"$WORK/display"
    Xvfb -displayfd "$displayfd" -screen 0 "$screen" -r -noreset -nolisten tcp "$@" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec {displayfd}>&-
    wait_for 10 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
}

# stop_x: ends the X server (and so any game still on it).
stop_x() {
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}

# start_game [ARG...]: the game with no shader cache and no audio device (or
# the SDL audio driver named by GAME_AUDIO).
start_game() {
    SDL_AUDIODRIVER=${GAME_AUDIO:-dummy} MESA_SHADER_CACHE_DISABLE=true \
        "$GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" &
    GAME_PID=$!
}

game_running() { kill -0 "$GAME_PID" 2>/dev/null; }

# wait_exit SECONDS: waits for the game to end; sets GAME_STATUS. False if it
# is still running after SECONDS.
wait_exit() {
    if ! wait_for "$1" eval '! game_running'; then
        return 1
    fi
    GAME_STATUS=0
    wait "$GAME_PID" || GAME_STATUS=$?
    GAME_PID=
}

# Message boxes carry their title as a UTF-8 property that xdotool's search
# does not read; xwininfo lists it. Only a box on screen counts (focusing one
# that is not yet mapped fails).
box_id() {
    local id
    id=$(xwininfo -root -tree | grep -F "\"$1\":" | awk '{print $1}' | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"
}

# answer_box CAPTION KEY: waits for the box, gives it the focus and presses KEY.
answer_box() {
    wait_for 10 box_id "$1" || fail "no \"$1\" box appeared"
    local id
    id=$(box_id "$1")
    timeout 10 xdotool windowfocus --sync "$id" key "$2" || fail "could not answer \"$1\""
}

# The game window's id once it is mapped and viewable.
game_window_id() {
    local id
    id=$(xdotool search --name '^DERIVAR$' | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"
}

# True once the window shows something other than black: frames are being
# drawn, so the message loop runs. Keys sent before that would be handled
# together, down and up before any frame could see them.
window_drawn() {
    import -window "$WID" "$WORK/drawn.png" &&
        [ "$(convert "$WORK/drawn.png" -format '%[fx:mean>0]' info:)" = 1 ]
}

# wait_game_window: waits for the window, gives it the keyboard and waits for
# its first frames; sets WID.
wait_game_window() {
    wait_for 10 game_window_id || fail "the game window did not appear"
    WID=$(game_window_id)
    timeout 10 xdotool windowfocus --sync "$WID" || fail "could not focus the game window"
    wait_for 10 window_drawn || fail "the game window stays black"
}

# press KEY [HOLD]: key down, held a few frames (the game reads the key state
# once per frame), then up.
press() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
}

# shot NAME: the whole screen into $WORK/NAME.png.
shot() { import -window root "$WORK/$1.png"; }

# differing_pixels A B [GEOMETRY]: pixels that differ by more than 10% between
# two screenshots, optionally within a crop.
differing_pixels() {
    local crop=()
    [ -n "${3:-}" ] && crop=(-crop "$3" +repage)
    convert "$WORK/$1.png" "${crop[@]}" "$WORK/a.png"
    convert "$WORK/$2.png" "${crop[@]}" "$WORK/b.png"
    compare -metric AE -fuzz 10% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true
}
