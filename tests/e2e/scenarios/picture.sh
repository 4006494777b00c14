# The attract screen of the driver's build against the Linux build's, both
# on the same display in the same run: the colours of the well's inside, its
# walls and the margins at fixed points, the score panel and the credit lines
# pixel by pixel, and the extent of the bouncing title. Both draw through the
# same Mesa, so the pictures agree to within rounding. The title bounces with
# time, so only what does not move is compared: its left and right ends.
needs picture_reference

# name x y: points on parts of the picture that never move, in client pixels.
PROBES="
well-inside-low 320 480
well-inside-right 520 250
left-wall-front 50 300
left-wall-side 80 300
right-wall-front 575 300
bottom-wall 300 575
margin-left 10 300
score-panel-below 700 560
"
# name geometry: regions compared pixel by pixel (credits, score and key help).
REGIONS="
credit-lines 440x80+100+280
score 200x60+600+160
key-help 200x130+600+330
"
# Largest difference per colour channel at a probe, out of 255.
CHANNEL_TOLERANCE=8
# Pixels of a region allowed to differ by more than 10% (edge rounding).
REGION_TOLERANCE=40
# Title ends: the band that the bouncing letters stay in.
TITLE_BAND=450x200+92+40
TITLE_TOLERANCE=2

# rgb NAME X Y: "R G B" of one pixel of $WORK/NAME.png.
rgb() {
    convert "$WORK/$1.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# title_ends NAME: "LEFT RIGHT" columns of the title in the client picture.
title_ends() {
    convert "$WORK/$1.png" -crop "$TITLE_BAND" +repage -bordercolor '#00004d' -border 1 \
        -fuzz 20% -trim -format '%X %w' info: |
        awk -v x0="${TITLE_BAND#*+}" '{ gsub(/\+/, "", $1); sub(/\+.*/, "", x0); l = x0 + $1 - 1; print l, l + $2 - 1 }'
}

# attract_picture NAME: the attract screen a second after the first frame,
# the coin line's blink and the title's bounce wherever they are.
attract_picture() {
    window_wait
    sleep 1
    picture "$1"
}

display_start 1024x768x24

# The Linux build first, in a window and silent (the picture is the same with
# or without music).
reference_start --windowed --no-music
attract_picture linux
key F12 0.02
wait_exit 10 || fail "the Linux build did not end on F12"

game_start
box_answer "Start FullScreen?" no
attract_picture tested
quit_with_f12

faults=0
while read -r name x y; do
    [ -n "$name" ] || continue
    linux=$(rgb linux "$x" "$y")
    tested=$(rgb tested "$x" "$y")
    echo "$name ($x,$y): linux $linux, $DRIVER $tested"
    read -r lr lg lb <<<"$linux"
    read -r tr tg tb <<<"$tested"
    for d in $((lr - tr)) $((lg - tg)) $((lb - tb)); do
        if [ "${d#-}" -gt "$CHANNEL_TOLERANCE" ]; then
            echo "FAIL: $name differs: linux $linux, $DRIVER $tested" >&2
            faults=$((faults + 1))
            break
        fi
    done
done <<<"$PROBES"

while read -r name geometry; do
    [ -n "$name" ] || continue
    differing=$(differing_pixels linux tested "$geometry")
    echo "$name ($geometry): $differing pixels differ"
    if [ "$differing" -gt "$REGION_TOLERANCE" ]; then
        echo "FAIL: $name: $differing pixels differ" >&2
        faults=$((faults + 1))
    fi
done <<<"$REGIONS"

read -r linux_left linux_right <<<"$(title_ends linux)"
read -r tested_left tested_right <<<"$(title_ends tested)"
echo "title: linux $linux_left..$linux_right, $DRIVER $tested_left..$tested_right"
for d in $((linux_left - tested_left)) $((linux_right - tested_right)); do
    if [ "${d#-}" -gt "$TITLE_TOLERANCE" ]; then
        echo "FAIL: the title spans $tested_left..$tested_right, not $linux_left..$linux_right" >&2
        faults=$((faults + 1))
        break
    fi
done

[ "$faults" -eq 0 ] || fail "$faults parts of the picture differ from the Linux build's"
