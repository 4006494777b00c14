# Full screen: "Yes" on an 800x600 screen gives a window without a frame
# over the whole screen, with no fallback question. On a screen without an
# 800x600 mode (where the driver's screens have modes) the mode change fails
# and the fallback question comes: "Yes" plays in a window (framed where the
# driver's windows have frames) with the music on; "No" shows "Program Will
# Now Close." and the program ends with status 0, without a game window and
# without opening the sound device.

display_start 800x600x24
game_start
box_answer "Start FullScreen?" yes
window_wait
[ "$(window_geometry)" = 800x600+0+0 ] || fail "the full-screen window is $(window_geometry), not 800x600+0+0"
[ "$(client_geometry)" = 800x600+0+0 ] || fail "the client area is not the whole screen"
! box_shown "Open GL" || fail "the 800x600 mode was refused on an 800x600 screen"
quit_with_f12 "the full-screen game"

# Where full screen cannot be refused, there is no fallback question to ask.
if why=$(driver_lacks screen_modes); then
    echo "no refused mode: $why"
    exit 0
fi

# A screen whose only mode is 1024x768: "Yes" to the fallback question plays
# in a window, and the music starts.
display_start 1024x768x24
game_start
box_answer "Start FullScreen?" yes
box_answer "Open GL" yes
window_wait
client=$(client_geometry)
[ -n "$client" ] || fail "the fallback window has no 800x600 client area: $(window_geometry)"
if [ "$WINDOW_FRAME" -eq 1 ]; then
    [ "$(window_geometry)" != "$client" ] || fail "the fallback window has no frame"
fi
# The check of the refused case below relies on the device's opening showing.
wait_for 10 eval '[ "$(sound_opened)" -gt 0 ]' || fail "the windowed game opened no sound device"
quit_with_f12 "the fallback window's game"

# "No" to the fallback question: the closing message, then the end.
opened_before=$(sound_opened)
game_start
box_answer "Start FullScreen?" yes
box_answer "Open GL" no
box_answer "ERROR" ok
wait_exit 10 || fail "the game did not close after refusing the window"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after \"Program Will Now Close.\""
! game_window_shown || fail "a game window was made"
# A device opened late would show late: give it time.
sleep 0.5
[ "$(sound_opened)" -eq "$opened_before" ] || fail "the music started although the program closed"
