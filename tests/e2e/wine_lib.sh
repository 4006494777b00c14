# The end-to-end helpers of lib.sh for the Windows build's game under Wine:
# source it with the .exe as $1 and the Wine prefix (made by wine_prefix.sh) as
# $2. The prefix is shared by the tests of one run; each test has its own Wine
# server, started on its own X server and stopped before the X server changes
# and at the end (a server keeps the screen modes of the display it started
# on). Everything started here is stopped on exit, whatever way the test ends.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Wine takes only an absolute prefix path.
WINEPREFIX=$(realpath -m "${2:?usage: $0 path/to/derivar.exe path/to/wineprefix}")
export WINEPREFIX
# No debug channels on stderr; no Mono or Gecko installers.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

[ -f "$WINEPREFIX/system.reg" ] || fail "no Wine prefix at $WINEPREFIX (the prefix set-up test makes it)"

# The title of the game's window, as lib.sh looks it up.
GAME_TITLE=DERIVAR
WINE_SERVER_UP=0

# wine_start: a persistent Wine server for this prefix, and wineboot so that
# the prefix's services are up before the game starts (a game launched into a
# server that is still starting them takes most of a second longer). Output
# goes to files: a Wine process holding the test's stdout would keep ctest
# waiting after the test ends.
wine_start() {
    # A server left behind by an interrupted run would keep its own display.
    wineserver -k >>"$WORK/wine.log" 2>&1 </dev/null || true
    timeout 10 wineserver -w >>"$WORK/wine.log" 2>&1 </dev/null || true
    wineserver -p >>"$WORK/wine.log" 2>&1 </dev/null ||
        fail "the Wine server did not start: $(cat "$WORK/wine.log")"
    WINE_SERVER_UP=1
    timeout 60 wine wineboot >>"$WORK/wine.log" 2>&1 </dev/null || fail "wineboot did not finish"
}

# wine_stop: ends the Wine server and every Wine process of the prefix, and
# waits (bounded) until the server is gone.
wine_stop() {
    [ "$WINE_SERVER_UP" -eq 1 ] || return 0
    wineserver -k >>"$WORK/wine.log" 2>&1 </dev/null || true
    timeout 10 wineserver -w >>"$WORK/wine.log" 2>&1 </dev/null || true
    WINE_SERVER_UP=0
}

trap wine_cleanup EXIT

# quit_with_f12 [WHAT]: the running game (WHAT, "the game" by default) ends
# on F12 with status 0 within 10 s; says how long it took.
quit_with_f12() {
    local what=${1:-the game} start
    game_running || fail "$what ended before F12"
    start=$(now_ms)
    press F12 0.02
    wait_exit 10 || fail "F12 did not end $what"
    [ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after F12"
    echo "F12 ended $what in $(($(now_ms) - start)) ms"
}

# start_x under Wine: the previous server (if any) goes first.
wine_start_x() {
    wine_stop
    [ -z "$XVFB_PID" ] || stop_x
    start_x "$@"
    wine_start
}

# start_game [ARG...]: the game under Wine. The wine launcher execs the
# loader, so GAME_PID is the Windows process and its exit status is the exe's.
start_game() {
    wine "$GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" </dev/null &
    GAME_PID=$!
}

# The game's window once mapped and viewable, by its title.
game_window_id() {
    local id
    id=$(xdotool search --name "^$GAME_TITLE\$" | head -n 1)
    [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable' && echo "$id"
}

# client_geometry WID: "WxH+X+Y" of the window's client area on the screen.
# Wine draws the frame and caption of a window itself (no window manager), in
# the same X window as the client area, and gives the OpenGL client area an X
# window of its own: the child whose size is the client's, or the window
# itself when it has no frame (full screen).
client_geometry() {
    local id
    for id in $(xwininfo -id "$1" -children | awk '/^ +0x/ { print $1 }') "$1"; do
        xwininfo -id "$id" | awk '
            /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
            /Width:/ { w = $2 } /Height:/ { h = $2 } /Map State: IsViewable/ { v = 1 }
            END { if (v) printf "%dx%d+%d+%d\n", w, h, x, y }'
    done | awk -v wanted="${2:-800x600}" 'index($0, wanted "+") == 1 { print; exit }'
}

# client_shot NAME: the game's client area alone into $WORK/NAME.png, cut from
# the whole screen (the client area's own X window may not hold the pixels
# that Wine's GL draws through another drawable).
client_shot() {
    local geometry
    geometry=$(client_geometry "$WID") || true
    [ -n "$geometry" ] || fail "no 800x600 client area in window $WID"
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "$geometry" +repage "$WORK/$1.png"
}

# True once the client area shows something other than black (the frame
# around it is never black, so the window as a whole would not tell).
window_drawn() {
    local geometry
    geometry=$(client_geometry "$WID") && [ -n "$geometry" ] &&
        import -window root "$WORK/screen.png" &&
        [ "$(convert "$WORK/screen.png" -crop "$geometry" +repage -format '%[fx:mean>0]' info:)" = 1 ]
}

# A private sound server with one null sink (44.1 kHz stereo float) for the
# game's DirectSound device, and a log of its events: every stream opened on
# it shows as a new sink input. Sets PULSE_SERVER for the Wine processes
# started after it; call it before wine_start_x.
PULSE_PID=
PACTL_PID=
wine_start_sound() {
    command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
        fail "pulseaudio and pactl are needed (scripts/setup-deps --windows)"
    local dir="$WORK/pulse"
    mkdir -m 700 "$dir"
    XDG_RUNTIME_DIR="$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --realtime=no \
        --use-pid-file=no -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        -L "module-null-sink sink_name=cap rate=44100 format=float32le channels=2" \
        >"$WORK/pulse.log" 2>&1 </dev/null &
    PULSE_PID=$!
    export PULSE_SERVER="unix:$dir/native"
    wait_for 10 pactl info || fail "the sound server did not start"
    pactl subscribe >"$WORK/pulse.events" 2>&1 </dev/null &
    PACTL_PID=$!
    # The log is ready once it shows a change made after it started.
    wait_for 10 eval 'pactl set-sink-mute cap toggle && grep -q "on sink #" "$WORK/pulse.events"' ||
        fail "the sound server's event log did not start"
    pactl set-sink-mute cap 0
}

# streams_opened: how many playback streams the sound server has seen so far.
streams_opened() { grep -c "'new' on sink-input" "$WORK/pulse.events" || true; }

wine_stop_sound() {
    local pid
    for pid in "$PACTL_PID" "$PULSE_PID"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    PACTL_PID=
    PULSE_PID=
}

wine_cleanup() {
    wine_stop
    wine_stop_sound
    cleanup
}
