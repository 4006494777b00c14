#!/usr/bin/env bash
# With no usable audio device the game says "Direct-X error" once, in a box
# captioned "ERROR", and plays on in silence; F12 still quits at once.
# (On these machines an unnamed driver ends the same way, after ALSA fails.)
source "$(dirname "$0")/lib.sh"

start_x
SDL_AUDIODRIVER=no-such-driver MESA_SHADER_CACHE_DISABLE=true \
    "$GAME" >"$WORK/game.out" 2>"$WORK/game.err" &
GAME_PID=$!
answer_box "Start FullScreen?" Escape
wait_for 10 box_id "ERROR" || fail "no \"ERROR\" box appeared"
xwininfo -root -tree | grep -F '"ERROR":' >/dev/null || fail "the box has another caption"
answer_box "ERROR" Return
wait_game_window
# The game goes on: F1 starts a game whose picture changes as it falls.
press F1
sleep 0.5
shot a
sleep 1
shot b
[ "$(differing_pixels a b)" -gt 100 ] || fail "the game does not run after the audio error"
! box_id "ERROR" >/dev/null 2>&1 || fail "the error box came back"
start=$(now_ms)
press F12 0.02
wait_exit 10 || fail "F12 did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after F12"
echo "F12 ended the silent game in $(($(now_ms) - start)) ms"
