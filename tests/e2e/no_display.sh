#!/usr/bin/env bash
# With no display at all the game says so and exits with status 1 at once,
# instead of waiting on a start question nobody can see.
source "$(dirname "$0")/lib.sh"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    MESA_SHADER_CACHE_DISABLE=true timeout 20 "$GAME" >"$WORK/game.out" 2>"$WORK/game.err" ||
    status=$?
[ "$status" -ne 124 ] || fail "the game hung with no display"
[ "$status" -eq 1 ] || fail "exit status $status with no display"
grep -q "no display" "$WORK/game.err" || fail "no clear message on stderr"
