# What every end-to-end scenario has whatever runs the game: a work folder,
# failing and skipping with a reason, waits that always end, the game's
# process, the F12 quit and picture comparisons. run.sh sources it, then a
# driver (drivers/*.sh: the functions listed in README.md), then the scenario.
# Everything started is stopped on exit, whatever way the scenario ends.
set -euo pipefail

WORK=$(mktemp -d "${TMPDIR:-/tmp}/derivar-e2e.XXXXXX")
# The game reads the user's settings file: a test's game has none of its own
# but what the test writes, whatever the account running the tests keeps.
export XDG_CONFIG_HOME="$WORK/config"
# Likewise the table of best scores: the games a test ends enter a table of
# its own, never the account's.
export XDG_DATA_HOME="$WORK/data"
GAME_PID=
GAME_STATUS=
# Functions the driver adds with on_exit, run last added first.
EXIT_HOOKS=()

on_exit() { EXIT_HOOKS=("$1" "${EXIT_HOOKS[@]}"); }

cleanup() {
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill -KILL "$GAME_PID" 2>/dev/null || true
    fi
    local hook
    for hook in "${EXIT_HOOKS[@]}"; do
        "$hook" || true
    done
    # E2E_KEEP=DIR keeps what the test recorded (pictures, captures, the
    # game's output) in DIR for a look after it ends.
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

# skip REASON: the scenario cannot run under this driver (ctest reports the
# test as skipped: SKIP_RETURN_CODE 77).
skip() {
    echo "SKIP: $*"
    exit 77
}

# needs FEATURE: skips, with the driver's reason, when the driver has no way
# to do FEATURE.
needs() {
    local why
    if why=$(driver_lacks "$1"); then
        skip "$why"
    fi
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

# run_tool song|sim ARG...: the driver's derivar-song (SONG_TOOL) or
# derivar-sim (SIM), run as they are; a driver whose tools need a launcher
# defines its own.
run_tool() {
    local tool=$1
    shift
    case "$tool" in
    song) "$SONG_TOOL" "$@" ;;
    sim) "$SIM" "$@" ;;
    *) fail "run_tool: no tool '$tool'" ;;
    esac
}

game_running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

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

# quit_with_f12 [WHAT]: the running game (WHAT, "the game" by default) ends
# on F12 with status 0, within the driver's QUIT_MS; says how long it took.
quit_with_f12() {
    local what=${1:-the game} start took
    game_running || fail "$what ended before F12"
    start=$(now_ms)
    key F12 0.02
    wait_exit 10 || fail "F12 did not end $what"
    took=$(($(now_ms) - start))
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after F12 ($what)"
    echo "F12 ended $what in $took ms"
    [ "$took" -lt "$QUIT_MS" ] || fail "F12 took $took ms to end $what"
}

# differing_pixels A B [GEOMETRY]: pixels that differ by more than 10% between
# two pictures, optionally within a crop.
differing_pixels() {
    local crop=()
    [ -n "${3:-}" ] && crop=(-crop "$3" +repage)
    convert "$WORK/$1.png" "${crop[@]}" "$WORK/a.png"
    convert "$WORK/$2.png" "${crop[@]}" "$WORK/b.png"
    compare -metric AE -fuzz 10% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true
}

# Places in the game's 800x600 picture: the well's inside (dark blue, left of
# the score panel and below the rim), and the band of the two credit lines,
# still between the title's bounces.
WELL=440x500+100+25
CREDITS=440x80+100+280

# piece_left_edge NAME: the left edge of whatever stands on the dark blue
# inside the well in picture NAME (the falling piece, early in a game).
piece_left_edge() {
    convert "$WORK/$1.png" -crop "$WELL" +repage -bordercolor '#00004d' -border 1 \
        -fuzz 20% -trim -format '%X' info: | tr -d '+'
}
