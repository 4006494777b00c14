# Takes the README's picture of a game in play (not a test): a few pieces
# dropped with the keys, then the client area while the next one falls.
#
# Usage: tests/e2e/run.sh native capture_play docs/in-play.png
OUT=${1:?usage: run.sh DRIVER capture_play out.png}

display_start 1024x768x24
game_start
box_answer "Start FullScreen?" no
window_wait
key F1
# Each piece: a few columns to one side, then dropped fast.
for moves in "Left Left Left Left" "Right Right Right Right" "Left Left" "Right Right Up" \
    "Up"; do
    sleep 0.1
    for k in $moves; do
        key "$k" 0.06
        sleep 0.06
    done
    # Fast drop for most of the well, the last rows at the normal speed,
    # so that the next piece does not fall fast too.
    key Down 0.6
    sleep 1.2
done
sleep 1
picture in-play
cp "$WORK/in-play.png" "$OUT"
quit_with_f12
