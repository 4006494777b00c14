#!/usr/bin/env bash
# The game's options under a real X server: --windowed and --fullscreen skip
# the start question (a refused full-screen mode still asks the fallback one),
# --no-music never opens an audio device, and a screen with no font for the
# message boxes brings the game up in a window with the reason on stderr.
source "$(dirname "$0")/lib.sh"

# no_box_shown CAPTION: true when no box with that caption is on the screen.
no_box_shown() { ! box_id "$1" >/dev/null 2>&1; }

# quit_game WHAT: F12, then the game must end with status 0.
quit_game() {
    press F12 0.02
    wait_exit 10 || fail "F12 did not end the game ($1)"
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS ($1)"
}

client_size() { xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# On a screen that has the 800x600 mode both options play at once, without
# the question; full screen covers the whole screen.
start_x 800x600x24
for option in --windowed --fullscreen; do
    start_game "$option"
    wait_game_window
    no_box_shown "Start FullScreen?" || fail "$option still asked the start question"
    [ "$(client_size)" = 800x600 ] || fail "$option: the window is $(client_size)"
    quit_game "$option"
done

# --no-music: no audio device is opened. SDL's disk driver would create its
# file the moment a device opens, and a driver that does not exist would
# bring up the "Direct-X error" box.
GAME_AUDIO=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" start_game --windowed --no-music
wait_game_window
press F1
sleep 1
[ ! -e "$WORK/audio.raw" ] || fail "--no-music opened the audio device"
quit_game "--no-music"
GAME_AUDIO=no-such-driver start_game --windowed --no-music
wait_game_window
sleep 1
no_box_shown "ERROR" || fail "--no-music still tried the audio device"
quit_game "--no-music, no driver"
# The same run with music does open the device: the check above can fail.
GAME_AUDIO=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" start_game --windowed
wait_game_window
wait_for 5 test -s "$WORK/audio.raw" || fail "with music the disk device was never opened"
quit_game "with music"
stop_x

# A screen with only 1024x768: --fullscreen goes straight to the fallback
# question, --windowed asks nothing.
start_x 1024x768x24
start_game --fullscreen
answer_box "Open GL" Return
no_box_shown "Start FullScreen?" || fail "--fullscreen asked the start question"
wait_game_window
[ "$(client_size)" = 800x600 ] || fail "the fallback window is $(client_size)"
quit_game "--fullscreen, mode refused"
start_game --windowed
wait_game_window
no_box_shown "Open GL" || fail "--windowed tried the full-screen mode"
quit_game "--windowed on 1024x768"
stop_x

# No font for the message boxes: the start question cannot be shown, so the
# game comes up in a window and says why, once.
start_x 800x600x24 -fp built-ins
start_game
wait_game_window
grep -q "question could not be shown, so the game starts in a window" "$WORK/game.err" ||
    fail "no reason on stderr for starting in a window"
[ "$(grep -c "starts in a window" "$WORK/game.err")" -eq 1 ] || fail "the reason was given more than once"
quit_game "no font"
stop_x

# The same with a refused mode asked for on the command line: the fallback
# question cannot be shown either, and the game still plays in a window.
start_x 1024x768x24 -fp built-ins
start_game --fullscreen
wait_game_window
grep -q "refused the full-screen mode" "$WORK/game.err" || fail "no reason for the window on stderr"
[ "$(client_size)" = 800x600 ] || fail "the window is $(client_size)"
quit_game "no font, mode refused"
