# With no sound device the game says "Direct-X error" once, in a box
# captioned "ERROR", plays on in silence (F1 starts a game whose piece falls),
# and F12 still quits with status 0.

began=$(now_ms)
sound_device absent
display_start 1024x768x24
game_start
box_answer "Start FullScreen?" no
wait_for 15 box_shown "ERROR" || fail "no \"ERROR\" box appeared"
# The box's text is drawn, not named: its caption is what can be checked.
[ "$(box_count "ERROR")" -eq 1 ] || fail "more than one \"ERROR\" box"
box_answer "ERROR" ok
wait_for 10 eval '! box_shown "ERROR"' ||
    fail "the \"ERROR\" box stayed after it was answered"
window_wait

key F1
sleep 0.5
picture a
sleep 1
picture b
[ "$(differing_pixels a b "$WELL")" -gt 100 ] || fail "the game does not run after the sound error"
! box_shown "ERROR" || fail "the \"ERROR\" box came back"
quit_with_f12 "the silent game"
echo "the no-sound scenario took $(($(now_ms) - began)) ms"
