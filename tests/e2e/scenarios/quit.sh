# SIGTERM, SIGINT and closing a box end the game even while a message box
# waits for its answer: within the driver's QUIT_MS, with status 0 (the
# orderly quit), the box gone and no process the game started left behind.
# The same signals in the frame loop end the game the same way.
needs quit_signals

# The processes the game started and those they started, whatever Wine or
# SDL run a box in, recorded while it is up.
descendants() {
    local pid child
    for pid in "$@"; do
        for child in $(ps -o pid= --ppid "$pid"); do
            echo "$child"
            descendants "$child"
        done
    done
}

# ends_on HOW WHAT: asks the running game to quit (HOW: TERM, INT, or close
# for the window manager's close of the box captioned BOX) while WHAT is on
# screen, and checks how it ended.
ends_on() {
    local how=$1 what=$2 started took helpers pid
    game_running || fail "the game ended before $how ($what)"
    helpers=$(descendants "$GAME_PID")
    started=$(now_ms)
    case "$how" in
    close) "$CLOSER" "$(box_id "$BOX")" || fail "could not ask the box to close" ;;
    *) kill -"$how" "$GAME_PID" ;;
    esac
    wait_exit 10 || fail "$how did not end the game ($what)"
    took=$(($(now_ms) - started))
    echo "$how ended the game in $took ms ($what)"
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after $how ($what)"
    [ "$took" -lt "$QUIT_MS" ] || fail "$how took $took ms to end the game ($what)"
    for pid in $helpers; do
        ! kill -0 "$pid" 2>/dev/null || fail "process $pid of the game outlived it ($how, $what): \
$(ps -o pid=,args= -p "$pid")"
    done
}

# No box of the game is left on the screen, nor its window.
nothing_left() {
    wait_for 2 eval '[ "$(box_count "$1")" -eq 0 ]' || fail "the \"$1\" box outlived the game"
    ! game_window_shown || fail "the game window outlived the game"
}

display_start 1024x768x24

# The start question, before anything else is made.
BOX="Start FullScreen?"
for how in TERM INT; do
    game_start
    wait_for 10 box_shown "$BOX" || fail "no \"$BOX\" box appeared"
    ends_on "$how" "the start question"
    nothing_left "$BOX"
    [ "$(sound_opened)" -eq 0 ] || fail "the music started although the game was quitting"
done

# The fallback question (a screen without the 800x600 mode).
BOX="Open GL"
game_start --fullscreen
wait_for 10 box_shown "$BOX" || fail "no \"$BOX\" box appeared"
ends_on TERM "the fallback question"
nothing_left "$BOX"
! box_shown "ERROR" || fail "\"Program Will Now Close.\" came after SIGTERM"

# A box over the game window: the sound error.
BOX="ERROR"
sound_device absent
game_start --windowed
wait_for 15 box_shown "$BOX" || fail "no \"$BOX\" box appeared"
ends_on INT "the sound error"
nothing_left "$BOX"
sound_device present

# The frame loop (SIGTERM there: scenarios/close.sh).
game_start --windowed
window_wait
ends_on INT "the frame loop"

# The window manager's close of the start question: no answer, so no game.
if ! driver_lacks x_close >/dev/null; then
    BOX="Start FullScreen?"
    game_start
    wait_for 10 box_shown "$BOX" || fail "no \"$BOX\" box appeared"
    ends_on close "the start question"
    nothing_left "$BOX"
fi
