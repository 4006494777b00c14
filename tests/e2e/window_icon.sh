#!/usr/bin/env bash
# The game window carries the program's icon: the window manager property
# _NET_WM_ICON holds one 64x64 image whose every pixel is the icon the build
# drew (passed as raw RGBA bytes), in either start mode.
source "$(dirname "$0")/lib.sh"

ICON=${3:?usage: $0 derivar close-window-tool window-icon.rgba}

# The expected property values: one 32-bit ARGB number per pixel, top row
# first, after the width and the height.
expected=$(od -An -v -tu1 -w4 "$ICON" |
    awk 'BEGIN { print 64; print 64 } { printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }')
[ "$(wc -l <<<"$expected")" -eq $((2 + 64 * 64)) ] || fail "$ICON is not a 64x64 RGBA icon"

start_x
for option in --windowed --fullscreen; do
    start_game "$option" --no-music
    wait_game_window
    # Read whole: a reader that stops early would end xprop with a broken pipe.
    described=$(xprop -id "$WID" _NET_WM_ICON)
    grep -q 'Icon (64 x 64)' <<<"$described" ||
        fail "$option: the window has no 64x64 icon: ${described%%$'\n'*}"
    # Numbers only, one per line.
    got=$(xprop -notype -id "$WID" 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -s ', ' '\n')
    [ "$got" = "$expected" ] ||
        fail "$option: the window's icon differs from the drawn one in" \
            "$(diff <(echo "$expected") <(echo "$got") | grep -c '^>') values"
    press F12 0.02
    wait_exit 10 || fail "F12 did not end the game ($option)"
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS ($option)"
done
echo "both windows carry the 64x64 icon, pixel for pixel"
