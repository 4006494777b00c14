# With no display at all the game says so and exits with status 1 at once,
# instead of waiting on a start question nobody can see.
needs no_display

unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
game_start
wait_exit 20 || fail "the game hung with no display"
[ "$GAME_STATUS" -eq 1 ] || fail "exit status $GAME_STATUS with no display"
grep -q "no display" "$WORK/game.err" || fail "no clear message on stderr"
