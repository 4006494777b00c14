#!/usr/bin/env bash
# Full screen: "Yes" on an 800x600 screen gives a window over the whole
# screen. On a screen without an 800x600 mode the fallback question comes:
# "Yes" runs in a window, "No" closes the program with status 0.
source "$(dirname "$0")/lib.sh"

start_x 800x600x24
start_game
answer_box "Start FullScreen?" Return
wait_game_window
geometry=$(xwininfo -id "$WID")
grep -q 'Absolute upper-left X:  0$' <<<"$geometry" || fail "not at the screen's corner"
grep -q 'Width: 800$' <<<"$geometry" || fail "not 800 wide: $geometry"
grep -q 'Height: 600$' <<<"$geometry" || fail "not 600 high: $geometry"
press F12 0.02
wait_exit 10 || fail "F12 did not end the full-screen game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true

# A screen whose only mode is 1024x768.
start_x 1024x768x24
start_game
answer_box "Start FullScreen?" Return
answer_box "Open GL" Return
wait_game_window
grep -q 'Width: 800$' <<<"$(xwininfo -id "$WID")" || fail "the fallback window is not 800 wide"
press F12 0.02
wait_exit 10 || fail "F12 did not end the windowed game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS"

start_game
answer_box "Start FullScreen?" Return
answer_box "Open GL" Escape
answer_box "ERROR" Return
wait_exit 10 || fail "the game did not close after refusing the window"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after \"Program Will Now Close.\""
[ -z "$(xdotool search --name '^DERIVAR$')" ] || fail "a game window was made"
