# The part of the native and Wine drivers that is X: a private Xvfb as the
# display, message boxes and the game's window found by their X windows,
# keys sent with xdotool as a person would, pictures cut from the screen.
# Both builds' windows are top-level X windows named after their titles, with
# no window manager on the screen.

XVFB_PID=

# start_x [SCREEN [XVFB_ARG...]]: a private X server whose only mode is
# SCREEN (800x600x24 by default), key auto-repeat off, and no reset when the
# last client leaves (a game started right after another one ended would meet
# a server in mid-reset); sets DISPLAY.
start_x() {
    local screen=${1:-800x600x24}
    shift $(($# > 0 ? 1 : 0))
    rm -f "$WORK/display"
    exec {displayfd}>"$WORK/display"
    Xvfb -displayfd "$displayfd" -screen 0 "$screen" -r -noreset -nolisten tcp "$@" \
        >>"$WORK/xvfb.log" 2>&1 </dev/null &
    XVFB_PID=$!
    exec {displayfd}>&-
    wait_for 10 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
}

# stop_x: ends the X server (and so any native game still on it).
stop_x() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}
on_exit stop_x

# The X window of the box captioned CAPTION, once on screen. Message boxes
# carry their title as a UTF-8 property that xdotool's search does not read;
# xwininfo lists it. Only a box on screen counts (focusing one that is not
# yet mapped fails), and only one named exactly so.
box_id() {
    local id
    id=$(xwininfo -root -tree | grep -F "\"$1\":" | awk '{print $1}' | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"
}

# box_shown CAPTION: true while a box with that caption is on screen.
box_shown() { box_id "$1" >/dev/null 2>&1; }

# box_count CAPTION: how many windows carry that caption.
box_count() { xwininfo -root -tree | grep -cF "\"$1\":" || true; }

# box_answer CAPTION yes|no|ok [SECONDS]: waits for the box (10 s by
# default), gives it the focus and answers it with the driver's key for that
# answer (BOX_KEY_YES, BOX_KEY_NO; ok is Return).
box_answer() {
    local caption=$1 answer=$2 keysym id
    case "$answer" in
    yes) keysym=$BOX_KEY_YES ;;
    no) keysym=$BOX_KEY_NO ;;
    ok) keysym=Return ;;
    *) fail "box_answer: no answer '$answer'" ;;
    esac
    wait_for "${3:-10}" box_id "$caption" || fail "no \"$caption\" box appeared"
    id=$(box_id "$caption")
    timeout 10 xdotool windowfocus --sync "$id" key "$keysym" || fail "could not answer \"$caption\""
}

# The game window's id once it is mapped and viewable.
game_window_id() {
    local id
    id=$(xdotool search --name '^DERIVAR$' | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"
}

# game_window_shown: true while the game has a window on screen.
game_window_shown() { game_window_id >/dev/null 2>&1; }

# geometry_of XID: "WxH+X+Y" of the X window on the screen, "" when unmapped.
geometry_of() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
        END { if (v) printf "%dx%d+%d+%d\n", w, h, x, y }'
}

# window_geometry: "WxH+X+Y" of the game's whole window, frame included.
window_geometry() { geometry_of "$WID"; }

# client_geometry: "WxH+X+Y" of the game's 800x600 client area on the
# screen, "" when it has none. Wine draws a window's frame and caption itself
# (there is no window manager), in the same X window as the client area, and
# gives the OpenGL client area an X window of its own: the child whose size is
# the client's, or the window itself when it has no frame.
client_geometry() {
    local id
    for id in $(xwininfo -id "$WID" -children | awk '/^ +0x/ { print $1 }') "$WID"; do
        geometry_of "$id"
    done | awk 'index($0, "800x600+") == 1 { print; exit }'
}

# picture NAME: the game's client area alone into $WORK/NAME.png, cut from
# the whole screen (the client area's own X window may not hold the pixels
# that GL draws through another drawable).
picture() {
    local geometry
    geometry=$(client_geometry) || true
    [ -n "$geometry" ] || fail "no 800x600 client area in window $WID"
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "$geometry" +repage "$WORK/$1.png"
}

# True once the client area shows something other than black: frames are
# being drawn, so the message loop runs. Keys sent before that would be
# handled together, down and up before any frame could see them. (The frame
# around a client area is never black, so the window as a whole would not
# tell.)
window_drawn() {
    local geometry
    geometry=$(client_geometry) && [ -n "$geometry" ] &&
        import -window root "$WORK/screen.png" &&
        [ "$(convert "$WORK/screen.png" -crop "$geometry" +repage -format '%[fx:mean>0]' info:)" = 1 ]
}

# window_wait: waits for the game's window, gives it the keyboard and waits
# for its first frames; sets WID.
window_wait() {
    wait_for 10 game_window_id || fail "the game window did not appear"
    WID=$(game_window_id)
    timeout 10 xdotool windowfocus --sync "$WID" || fail "could not focus the game window"
    wait_for 10 window_drawn || fail "the game window stays black"
}

# key KEY [HOLD]: key down, held a few frames (the game reads the key state
# once per frame; 0.1 s by default), then up. KEY is an X key name (Left, F1,
# Escape, Return...).
key() {
    xdotool keydown "$1"
    sleep "${2:-0.1}"
    xdotool keyup "$1"
}
key_down() { xdotool keydown "$1"; }
key_up() { xdotool keyup "$1"; }
