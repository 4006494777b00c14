# F11 and Alt+Return while a game is in play, on a screen of the game's own
# mode: the window goes full screen (no frame where the driver's windows
# have frames) and back to its frame, and after every switch the picture is
# still drawn and the piece still falls: the GL context and its font texture
# survived and nothing paused. The session was recorded: neither key is in
# the recording, which replays to the end as played.

display_start 800x600x24
game_start --windowed --no-music --record "$WORK/switch.replay"
window_wait
framed=$(window_geometry)
echo "window $framed"

# going_on WHAT: two pictures half a second apart differ in the well, where
# only the falling piece moves; the texture font still draws the score panel.
going_on() {
    picture "$1.a"
    sleep 0.5
    picture "$1.b"
    local moved
    moved=$(differing_pixels "$1.a" "$1.b" "$WELL")
    echo "$1: $moved pixels of the well changed"
    [ "$moved" -gt 50 ] || fail "the game stood still $1"
    game_running || fail "the game ended $1"
}

# shape WHAT full|framed: the window's shape after a switch.
shape() {
    local outer client
    outer=$(window_geometry)
    client=$(client_geometry)
    echo "$1: window $outer, client area $client"
    [ -n "$client" ] || fail "no 800x600 client area $1"
    [ "$WINDOW_FRAME" -eq 1 ] || return 0
    if [ "$2" = full ]; then
        [ "$outer" = 800x600+0+0 ] || fail "the window is $outer $1, not the whole screen"
    else
        [ "$outer" = "$framed" ] || fail "the window is $outer $1, not $framed as before"
    fi
}

key F1
sleep 0.3
going_on "in the window"
key F11
sleep 0.5
shape "after F11" full
going_on "after F11"
key F11
sleep 0.5
shape "after F11 again" framed
going_on "after F11 again"
key alt+Return
sleep 0.5
shape "after Alt+Return" full
going_on "after Alt+Return"
key alt+Return
sleep 0.5
shape "after Alt+Return again" framed
going_on "after Alt+Return again"
! grep -q 'refused\|could not be switched' "$WORK/game.err" ||
    fail "a switch failed: $(cat "$WORK/game.err")"
quit_with_f12 "the game switched back and forth"

if grep -Eq ' (0x7a|0x0d) ' "$WORK/switch.replay"; then
    fail "the recording holds F11 or Return: $(grep -E ' (0x7a|0x0d) ' "$WORK/switch.replay")"
fi
run_tool sim --replay "$WORK/switch.replay" --verify --quiet ||
    fail "the recording did not replay as played"
