# F11 and Alt+Return while a game is in play, full screen on a screen of the
# game's own mode: the window gets a frame (where the driver's windows have
# frames) and loses it again, and the picture is still drawn with the piece
# falling: the GL context and its font texture survived and nothing paused.
# The session was recorded: neither key is in the recording, which replays
# to the end as played.
needs fullscreen_unasked

display_start 800x600x24
game_start --fullscreen --no-music --record "$WORK/switch.replay"
window_wait
echo "window $(window_geometry)"

# going_on WHAT: two pictures half a second apart differ in the well, where
# only the falling piece moves.
going_on() {
    picture "$1.a"
    sleep 0.5
    picture "$1.b"
    local moved
    moved=$(differing_pixels "$1.a" "$1.b" "$WELL")
    echo "$1: $moved pixels of the well changed"
    [ "$moved" -gt 50 ] || fail "the game stood still $1"
}

# switched WHAT full|framed: the window's shape after a switch, and the game
# going on.
switched() {
    sleep 0.5
    local outer
    outer=$(window_geometry)
    echo "$1: window $outer"
    game_running || fail "the game ended $1"
    if [ "$WINDOW_FRAME" -eq 1 ] && [ "$2" = framed ]; then
        # A frame around 800x600 does not fit on an 800x600 screen: the
        # system makes the client area smaller, and there is no 800x600
        # picture to take.
        [ "$outer" != 800x600+0+0 ] || fail "the window has no frame $1"
        return
    fi
    [ "$outer" = 800x600+0+0 ] || fail "the window is $outer $1, not the whole screen"
    going_on "$1"
}

key F1
sleep 0.3
going_on "full screen"
key F11
switched "after F11" framed
key F11
switched "after F11 again" full
key alt+Return
switched "after Alt+Return" framed
key alt+Return
switched "after Alt+Return again" full
! grep -q 'refused\|could not be switched' "$WORK/game.err" ||
    fail "a switch failed: $(cat "$WORK/game.err")"
quit_with_f12 "the game switched back and forth"

if grep -Eq ' (0x7a|0x0d) ' "$WORK/switch.replay"; then
    fail "the recording holds F11 or Return: $(grep -E ' (0x7a|0x0d) ' "$WORK/switch.replay")"
fi
run_tool sim --replay "$WORK/switch.replay" --verify --quiet >/dev/null ||
    fail "the recording did not replay as played"
