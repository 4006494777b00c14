#!/usr/bin/env bash
# The Windows build under Wine, full screen: "Yes" on an 800x600 screen gives
# a borderless window over the whole screen. On a screen without an 800x600
# mode the mode change fails and the fallback question comes: "Yes" plays in
# a framed window with the music on; "No" shows "Program Will Now Close." and
# the program ends with status 0, without a game window and without opening
# an audio stream.
source "$(dirname "$0")/wine_lib.sh"

# size_of WID: "WxH+X+Y" of the X window itself.
size_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { printf "%dx%d+%d+%d\n", w, h, x, y }'
}

no_box_shown() { ! box_id "$1" >/dev/null 2>&1; }

quit_game() {
    press F12 0.02
    wait_exit 10 || fail "F12 did not end the game ($1)"
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS ($1)"
}

# Every audio stream the game opens shows on this sound server.
wine_start_sound

# Under no window manager, what shows full screen is a window without a frame
# covering the screen from its corner.
wine_start_x 800x600x24
start_game
answer_box "Start FullScreen?" Return
wait_game_window
[ "$(size_of "$WID")" = 800x600+0+0 ] || fail "the full-screen window is $(size_of "$WID"), not 800x600+0+0"
[ "$(client_geometry "$WID")" = 800x600+0+0 ] || fail "the client area is not the whole screen"
no_box_shown "Open GL" || fail "the 800x600 mode was refused on an 800x600 screen"
quit_game "full screen"

# A screen whose only mode is 1024x768: the mode change fails. "Yes" to the
# fallback question plays in a window, and the music starts.
wine_start_x 1024x768x24
start_game
answer_box "Start FullScreen?" Return
answer_box "Open GL" Return
wait_game_window
client=$(client_geometry "$WID")
[ -n "$client" ] || fail "the fallback window has no 800x600 client area: $(size_of "$WID")"
[ "$(size_of "$WID")" != "${client}" ] || fail "the fallback window has no frame"
# The check of the refused case below relies on streams showing here.
wait_for 10 eval '[ "$(streams_opened)" -gt 0 ]' || fail "the windowed game opened no audio stream"
quit_game "fallback window"

# "No" to the fallback question: the closing message, then the end.
streams_before=$(streams_opened)
start_game
answer_box "Start FullScreen?" Return
answer_box "Open GL" n
answer_box "ERROR" Return
wait_exit 10 || fail "the game did not close after refusing the window"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after \"Program Will Now Close.\""
[ -z "$(xdotool search --name "^$GAME_TITLE\$")" ] || fail "a game window was made"
# Streams are logged as they open; give a late one time to show.
sleep 0.5
[ "$(streams_opened)" -eq "$streams_before" ] || fail "the music started although the program closed"
