# A screen with no font for the message boxes: the start question cannot be
# shown, so the game comes up in a window and says why, once; with a refused
# mode asked for on the command line the fallback question cannot be shown
# either, and the game still plays in a window.
needs x_fonts

display_start 800x600x24 -fp built-ins
game_start
window_wait
grep -q "question could not be shown, so the game starts in a window" "$WORK/game.err" ||
    fail "no reason on stderr for starting in a window"
[ "$(grep -c "starts in a window" "$WORK/game.err")" -eq 1 ] || fail "the reason was given more than once"
quit_with_f12 "the game without a font"

display_start 1024x768x24 -fp built-ins
game_start --fullscreen
window_wait
grep -q "refused the full-screen mode" "$WORK/game.err" || fail "no reason for the window on stderr"
[ -n "$(client_geometry)" ] || fail "the window is $(window_geometry), not 800x600"
quit_with_f12 "the game without a font, mode refused"
