# The game window carries the program's icon: the window manager property
# _NET_WM_ICON holds one 64x64 image whose every pixel is the icon the build
# drew (ICON, raw RGBA bytes), in either start mode.
needs x_window_icon

# The expected property values: one 32-bit ARGB number per pixel, top row
# first, after the width and the height.
expected=$(od -An -v -tu1 -w4 "$ICON" |
    awk 'BEGIN { print 64; print 64 } { printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }')
[ "$(wc -l <<<"$expected")" -eq $((2 + 64 * 64)) ] || fail "$ICON is not a 64x64 RGBA icon"

display_start
for option in --windowed --fullscreen; do
    game_start "$option" --no-music
    window_wait
    # Read whole: a reader that stops early would end xprop with a broken pipe.
    described=$(xprop -id "$WID" _NET_WM_ICON)
    grep -q 'Icon (64 x 64)' <<<"$described" ||
        fail "$option: the window has no 64x64 icon: ${described%%$'\n'*}"
    # Numbers only, one per line.
    got=$(xprop -notype -id "$WID" 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr -s ', ' '\n')
    [ "$got" = "$expected" ] ||
        fail "$option: the window's icon differs from the drawn one in" \
            "$(diff <(echo "$expected") <(echo "$got") | grep -c '^>') values"
    quit_with_f12 "the game ($option)"
done
echo "both windows carry the 64x64 icon, pixel for pixel"
