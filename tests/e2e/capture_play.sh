#!/usr/bin/env bash
# Takes the README's picture of a game in play (not a test): a few pieces
# dropped with the keys, then the window while the next one falls.
#
# Usage: tests/e2e/capture_play.sh build/release/app/derivar docs/in-play.png
source "$(dirname "$0")/lib.sh"
OUT=${2:?usage: $0 derivar out.png}

start_x
start_game
answer_box "Start FullScreen?" Escape
wait_game_window
press F1
# Each piece: a few columns to one side, then dropped fast.
for moves in "Left Left Left Left" "Right Right Right Right" "Left Left" "Right Right Up" \
    "Up"; do
    sleep 0.1
    for key in $moves; do
        press "$key" 0.06
        sleep 0.06
    done
    # Fast drop for most of the well, the last rows at the normal speed,
    # so that the next piece does not fall fast too.
    press Down 0.6
    sleep 1.2
done
sleep 1
import -window "$WID" "$OUT"
press F12 0.02
wait_exit 10 || fail "F12 did not end the game"
