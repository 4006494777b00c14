# The game's options on a real display: --windowed and --fullscreen skip the
# start question (a refused full-screen mode still asks the fallback one), and
# --no-music never opens the sound device, nor tries to.

quit_game() {
    quit_with_f12 "the game with $1"
}

client_size() { client_geometry | sed 's/+.*//'; }

# On a screen that has the 800x600 mode, --fullscreen plays at once over the
# whole screen (where full screen comes without a key press or a click),
# without the question.
display_start 800x600x24
game_start --fullscreen
window_wait
! box_shown "Start FullScreen?" || fail "--fullscreen still asked the start question"
if ! driver_lacks fullscreen_unasked >/dev/null; then
    [ "$(window_geometry)" = 800x600+0+0 ] || fail "--fullscreen: the window is $(window_geometry)"
fi
quit_game "--fullscreen"

# A screen with only 1024x768 (a framed window fits on it whole): --windowed
# asks nothing, --fullscreen goes straight to the fallback question.
display_start 1024x768x24
game_start --windowed
window_wait
! box_shown "Start FullScreen?" || fail "--windowed still asked the start question"
! box_shown "Open GL" || fail "--windowed tried the full-screen mode"
[ "$(client_size)" = 800x600 ] || fail "--windowed: the window is $(window_geometry)"
quit_game "--windowed"

# Where full screen cannot be refused, there is no fallback question.
if ! driver_lacks screen_modes >/dev/null; then
    game_start --fullscreen
    box_answer "Open GL" yes
    ! box_shown "Start FullScreen?" || fail "--fullscreen asked the start question"
    window_wait
    [ "$(client_size)" = 800x600 ] || fail "the fallback window is $(window_geometry)"
    quit_game "--fullscreen, mode refused"
fi

# --no-music: no sound device is opened, and with none there, none is tried
# (a missing device would bring up the "Direct-X error" box).
opened=$(sound_opened)
game_start --windowed --no-music
window_wait
key F1
sleep 1
[ "$(sound_opened)" -eq "$opened" ] || fail "--no-music opened the sound device"
quit_game "--no-music"
sound_device absent
game_start --windowed --no-music
window_wait
sleep 1
! box_shown "ERROR" || fail "--no-music still tried the sound device"
quit_game "--no-music and no device"
# The same run with music does open the device: the check above can fail.
sound_device present
game_start --windowed
window_wait
wait_for 5 eval '[ "$(sound_opened)" -gt "$opened" ]' || fail "with music the device was never opened"
quit_game "music"
