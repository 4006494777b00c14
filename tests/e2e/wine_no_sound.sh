#!/usr/bin/env bash
# The Windows build with no sound server at all (Wine then has no sound
# device): the game says "Direct-X error" once, in a box captioned "ERROR",
# plays on in silence (F1 starts a game whose picture changes), and F12 quits
# with status 0.
#
# Usage: wine_no_sound.sh path/to/derivar.exe path/to/wineprefix
source "$(dirname "$0")/wine_lib.sh"

# The well's inside, as in wine_play.sh: the falling piece moves there.
WELL=440x500+100+25

began=$(now_ms)
# A server named but never started: no user's server is found and none is
# started on demand.
export PULSE_SERVER="unix:$WORK/no-sound-server"
wine_start_x 1024x768x24
start_game
answer_box "Start FullScreen?" n
wait_for 15 box_id "ERROR" || fail "no \"ERROR\" box appeared"
box=$(box_id "ERROR")
# Wine names the box's X window after its caption; its text is drawn, not
# named, so the caption is what can be checked here.
[ "$(xwininfo -root -tree | grep -cF '"ERROR":')" -eq 1 ] || fail "more than one \"ERROR\" box"
answer_box "ERROR" Return
wait_for 10 eval '! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable' ||
    fail "the \"ERROR\" box stayed after it was answered"
wait_game_window

# The game goes on: F1 starts a game whose piece falls.
press F1
sleep 0.5
client_shot a
sleep 1
client_shot b
[ "$(differing_pixels a b "$WELL")" -gt 100 ] || fail "the game does not run after the sound error"
! box_id "ERROR" >/dev/null 2>&1 || fail "the \"ERROR\" box came back"
quit_with_f12 "the silent game"
echo "the no-sound test took $(($(now_ms) - began)) ms"
