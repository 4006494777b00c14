#!/usr/bin/env bash
# The Windows build under Wine, played as a person would: the start question,
# "No", an 800x600 client area in a framed window, F1 starts a game, Left
# moves the piece, Escape goes back to the attract screen, F12 quits with
# status 0. The screen is 1024x768 so that the framed window fits on it and
# every screenshot holds the whole client area.
source "$(dirname "$0")/wine_lib.sh"

# Places in the client area, as in play.sh: the well's inside (dark blue),
# left of the score panel and below the rim, and the band of the two credit
# lines.
WELL=440x500+100+25
CREDITS=440x80+100+280

# The left edge of whatever stands on the dark blue inside the well.
piece_left_edge() {
    convert "$WORK/$1.png" -crop "$WELL" +repage -bordercolor '#00004d' -border 1 \
        -fuzz 20% -trim -format '%X' info: | tr -d '+'
}

# The music plays into a sound server of the test's own, as on a machine
# with a sound card.
wine_start_sound
wine_start_x 1024x768x24
start_game
# Only a box named exactly so counts (box_id matches the whole name).
answer_box "Start FullScreen?" n
wait_game_window

client=$(client_geometry "$WID")
[ -n "$client" ] || fail "no 800x600 client area: $(xwininfo -id "$WID" -tree)"
outer=$(xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
echo "client area $client, window $outer"
# An overlapped window: the frame makes the window larger than its client.
[ "$outer" != 800x600 ] || fail "the window has no frame around its client area"

sleep 0.5
client_shot attract
press F1
sleep 0.3
client_shot started
[ "$(differing_pixels attract started "$CREDITS")" -gt 1000 ] ||
    fail "F1 did not start a game (the attract texts are still there)"

before=$(piece_left_edge started)
for _ in 1 2 3; do
    press Left 0.05
    sleep 0.05
done
client_shot moved
after=$(piece_left_edge moved)
echo "piece left edge: $before -> $after"
# Three columns are well over 60 pixels; the piece falls meanwhile, which
# does not change its left edge.
[ "$after" -lt "$((before - 60))" ] || fail "Left did not move the piece ($before -> $after)"

press Escape
sleep 0.3
client_shot ended
[ "$(differing_pixels attract ended "$CREDITS")" -lt 200 ] ||
    fail "Escape did not bring the attract screen back"

quit_with_f12
