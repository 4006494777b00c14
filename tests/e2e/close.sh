#!/usr/bin/env bash
# Closing the window, and SIGTERM, end the game through the same orderly quit
# with status 0. $2 is the helper that asks a window to close.
source "$(dirname "$0")/lib.sh"
CLOSER=${2:?usage: $0 derivar close-window-helper}

start_x

start_game
answer_box "Start FullScreen?" Escape
wait_game_window
"$CLOSER" "$WID" || fail "could not ask the window to close"
wait_exit 10 || fail "closing the window did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after closing the window"

start_game
answer_box "Start FullScreen?" Escape
wait_game_window
kill -TERM "$GAME_PID"
wait_exit 10 || fail "SIGTERM did not end the game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after SIGTERM"
wait_for 5 eval '! game_window_id' || fail "the window outlived the game"
