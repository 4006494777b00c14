# Played as a person would: the start question, "No", an 800x600 client area
# in a window (framed where the driver's windows have frames), F1 starts a
# game, Left moves the piece, Escape goes back to the attract screen, F12
# quits with status 0. The screen is 1024x768 so that a framed window fits
# on it and every picture holds the whole client area.

display_start 1024x768x24
game_start
box_answer "Start FullScreen?" no
window_wait

client=$(client_geometry)
outer=$(window_geometry)
echo "client area $client, window $outer"
[ -n "$client" ] || fail "no 800x600 client area in the window $outer"
if [ "$WINDOW_FRAME" -eq 1 ]; then
    [ "${outer%%+*}" != 800x600 ] || fail "the window has no frame around its client area"
else
    [ "$outer" = "$client" ] || fail "the window $outer is not its client area $client"
fi

sleep 0.5
picture attract
key F1
sleep 0.3
picture started
[ "$(differing_pixels attract started "$CREDITS")" -gt 1000 ] ||
    fail "F1 did not start a game (the attract texts are still there)"

before=$(piece_left_edge started)
for _ in 1 2 3; do
    key Left 0.05
    sleep 0.05
done
picture moved
after=$(piece_left_edge moved)
echo "piece left edge: $before -> $after"
# Three columns are well over 60 pixels; the piece falls meanwhile, which
# does not change its left edge.
[ "$after" -lt "$((before - 60))" ] || fail "Left did not move the piece ($before -> $after)"

key Escape
sleep 0.3
picture ended
[ "$(differing_pixels attract ended "$CREDITS")" -lt 200 ] ||
    fail "Escape did not bring the attract screen back"

quit_with_f12
