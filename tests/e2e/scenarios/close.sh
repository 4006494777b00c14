# Closing the window, SIGTERM, and the window destroyed by another client end
# the game through the same orderly quit with status 0; losing the display
# ends it at once with status 1. CLOSER is the helper that asks a window to
# close (close_window.cpp).
needs x_close

display_start

game_start
box_answer "Start FullScreen?" no
window_wait
"$CLOSER" "$WID" || fail "could not ask the window to close"
wait_exit 10 || fail "closing the window did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after closing the window"

game_start
box_answer "Start FullScreen?" no
window_wait
kill -TERM "$GAME_PID"
wait_exit 10 || fail "SIGTERM did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after SIGTERM"
wait_for 5 eval '! game_window_id' || fail "the window outlived the game"

# The window destroyed by another client: an orderly quit with status 0, not
# an X error.
game_start --windowed
window_wait
xdotool windowclose "$WID"
wait_exit 10 || fail "destroying the window did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after the window was destroyed"
grep -q "destroyed from outside" "$WORK/game.err" || fail "no word of the lost window on stderr"
! grep -q "X Error" "$WORK/game.err" || fail "an X error reached the default handler"

# The display itself gone: the game says so and ends at once with status 1,
# the music (playing: the device is there) stopped on the way out.
game_start --windowed
window_wait
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
wait_exit 10 || fail "the game outlived its display"
[ "$GAME_STATUS" -eq 1 ] || fail "exit status $GAME_STATUS after the display went away"
grep -q "lost the connection to the display" "$WORK/game.err" || fail "no word of the lost display"
