# Asked for explicitly, SDL's offscreen driver runs the game with no display
# at all: it keeps running (the start question cannot be shown and counts as
# any other answer) until SIGTERM ends it with status 0.
needs no_display

unset DISPLAY WAYLAND_DISPLAY
SDL_VIDEODRIVER=offscreen game_start
sleep 3
game_running || fail "the headless game ended by itself"
kill -TERM "$GAME_PID"
wait_exit 10 || fail "SIGTERM did not end the headless game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after SIGTERM"
