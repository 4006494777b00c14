#!/usr/bin/env bash
# Played as a person would: "No" to full screen, an 800x600 window, F1 starts
# a game, Left moves the piece, Escape goes back to the attract screen, F12
# quits with status 0.
source "$(dirname "$0")/lib.sh"

# The well's inside (dark blue), left of the score panel and below the rim.
WELL=440x500+100+25
# The band of the two credit lines, still between title bounces.
CREDITS=440x80+100+280

# The left edge of whatever stands on the dark blue inside the well.
piece_left_edge() {
    convert "$WORK/$1.png" -crop "$WELL" +repage -bordercolor '#00004d' -border 1 \
        -fuzz 20% -trim -format '%X' info: | tr -d '+'
}

start_x
start_game
answer_box "Start FullScreen?" Escape
wait_game_window

geometry=$(xwininfo -id "$WID")
grep -q 'Width: 800$' <<<"$geometry" || fail "client width is not 800: $geometry"
grep -q 'Height: 600$' <<<"$geometry" || fail "client height is not 600: $geometry"

sleep 0.5
shot attract
press F1
sleep 0.3
shot started
[ "$(differing_pixels attract started "$CREDITS")" -gt 1000 ] ||
    fail "F1 did not start a game (the attract texts are still there)"

before=$(piece_left_edge started)
for _ in 1 2 3; do
    press Left 0.05
    sleep 0.05
done
shot moved
after=$(piece_left_edge moved)
echo "piece left edge: $before -> $after"
# Three columns are well over 60 pixels; the piece falls meanwhile, which
# does not change its left edge.
[ "$after" -lt "$((before - 60))" ] || fail "Left did not move the piece ($before -> $after)"

press Escape
sleep 0.3
shot ended
[ "$(differing_pixels attract ended "$CREDITS")" -lt 200 ] ||
    fail "Escape did not bring the attract screen back"

game_running || fail "the game ended before F12"
start=$(now_ms)
press F12 0.02
wait_exit 10 || fail "F12 did not end the game"
took=$(($(now_ms) - start))
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after F12"
# Asked for within a second; the bound is loose because the machine is shared.
[ "$took" -lt 2000 ] || fail "F12 took $took ms to end the game"
echo "F12 ended the game in $took ms"
