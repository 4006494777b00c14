# The web driver: the browser build (build/web-dist, made by
# scripts/build-web) in headless Chromium, one page for each game, driven
# through the DevTools protocol by web/driver.js, a node process that holds
# the browser and serves the page's folder on 127.0.0.1. Each function here
# sends it one command and reads its one reply (two fifos in WORK).
#
# What a desktop game would show outside its window the page shows on
# itself, and the driver presents it as the scenarios know it: the page's
# lines of standard output and error are game.out and game.err, the start
# question is the page's question dialog, any other message box a line of
# the page's message area with its caption (shown until box_answer answers
# it), the window and its client area are the canvas (no frame), and the
# game's end is the page saying that the session ended. The page keeps the
# settings and the score table in its local storage: each page starts with
# the files of the test's settings and data folders there, and what the
# page keeps is copied back to those folders while it runs (the page's own
# folder names in its lines are shown as the test's). The page always
# records its session; --record FILE saves the replay it offers at the end
# to FILE. The sound device is the page's Web Audio (absent: a page without
# it), and what it played is every byte the page's audio callback consumed.
#
# Programs (environment, defaults from the release build): DIST (the page's
# folder), SONG_TOOL, SIM; CHROMIUM (devtools.js; Debian's by default).
build=${E2E_BUILD:-$E2E_DIR/../../build/release}
export DIST=${DIST:-$E2E_DIR/../../build/web-dist}
SONG_TOOL=${SONG_TOOL:-$build/tools/song/derivar-song}
SIM=${SIM:-$build/tools/sim/derivar-sim}
[ -f "$DIST/index.html" ] || skip "no browser build in $DIST (scripts/build-web)"
command -v node >/dev/null || skip "no node to drive the browser"
[ -x "${CHROMIUM:-/usr/lib/chromium/chromium}" ] || skip "no chromium to run the page in"
export WORK

# F12 ends the session at once; the page is looked at every 100 ms.
QUIT_MS=2000
# The audio callback's bytes are what the page hands the browser's sound.
SOUND_MAY_BREAK=0
# Long enough that what is compared holds more than 10 s of the song after
# its silent start.
SOUND_RECORD_SECONDS=12
# The canvas is the window: there is no frame.
WINDOW_FRAME=0
# The files the page's local storage is presented as (see above).
SETTINGS_FILE=$XDG_CONFIG_HOME/derivar/derivar.conf
SCORES_FOLDER=$XDG_DATA_HOME/derivar

driver_lacks() {
    case "$1" in
    no_display)
        echo "a page always has its canvas: running with no display is the desktop builds'"
        ;;
    x_fonts)
        echo "the page asks its questions in its own HTML: the X server's fonts do not matter to it"
        ;;
    x_window_icon)
        echo "a page has no window of its own: its icon is the page's (index.html)"
        ;;
    x_close)
        echo "a page has no window that another program could close or destroy, nor a display to lose"
        ;;
    quit_signals)
        echo "a page has no process that signals could reach: F12 is its quit"
        ;;
    screen_modes)
        echo "the page's full screen scales the canvas to any screen: no mode is refused, so there" \
            "is no fallback question"
        ;;
    fullscreen_unasked)
        echo "a browser lets a page go full screen only in answer to a key press or a click:" \
            "?fullscreen starts the game in the page"
        ;;
    picture_reference)
        echo "the page's picture against the Linux build's is web/web_test.js's picture check"
        ;;
    *) return 1 ;;
    esac
}

WEB_PID=
WEB_TO=
WEB_FROM=
WEB_REPLY=

# web COMMAND [ARG...]: one command to driver.js; its reply in WEB_REPLY.
web() {
    local IFS=$'\t'
    echo "$*" >&"$WEB_TO"
    IFS= read -r WEB_REPLY <&"$WEB_FROM" ||
        fail "the browser's driver ended: $(tail -n 5 "$WORK/web-driver.log")"
    case "$WEB_REPLY" in
    ok) WEB_REPLY= ;;
    "ok "*) WEB_REPLY=${WEB_REPLY#ok } ;;
    *) fail "the browser: ${WEB_REPLY#err }" ;;
    esac
}

web_stop() {
    [ -n "$WEB_PID" ] || return 0
    # The end of its commands ends driver.js, which closes the browser.
    [ -z "$WEB_TO" ] || exec {WEB_TO}>&-
    [ -z "$WEB_FROM" ] || exec {WEB_FROM}<&-
    WEB_TO= WEB_FROM=
    wait_for 10 eval '! kill -0 "$WEB_PID"' || kill -KILL "$WEB_PID" 2>/dev/null || true
    wait "$WEB_PID" 2>/dev/null || true
    WEB_PID=
}
on_exit web_stop

web_start() {
    mkfifo "$WORK/web.commands" "$WORK/web.replies"
    mkdir -p "$WORK/served"
    node "$E2E_DIR/web/driver.js" "$WORK/web.commands" "$WORK/web.replies" \
        >>"$WORK/web-driver.log" 2>&1 </dev/null &
    WEB_PID=$!
    exec {WEB_TO}>"$WORK/web.commands" {WEB_FROM}<"$WORK/web.replies"
}

# display_start [SCREEN]: a new browser whose window and page are SCREEN's
# size (WxHxDEPTH, 800x600x24 by default); the previous one, and its page,
# end.
display_start() {
    local size=${1:-800x600x24}
    size=${size%x*}
    [ -n "$WEB_PID" ] || web_start
    web display "${size%x*}" "${size#*x}"
}
display_stop() { web_stop; }

SOUND=present
RECORDING=0

# sound_device present|absent: whether the next pages have Web Audio.
sound_device() { SOUND=$1; }

# sound_opened: how many of the pages so far opened their sound.
sound_opened() {
    web opened
    echo "$WEB_REPLY"
}

# sound_record_start: every byte the next page's sound consumes is kept.
sound_record_start() { RECORDING=1; }

# sound_record_wait SECONDS: waits until the page's sound has consumed
# SECONDS of 8-bit stereo at 44100 Hz.
sound_record_wait() {
    local wanted=$(($1 * 88200))
    tapped() {
        web tapped
        [ "$WEB_REPLY" -ge "$wanted" ]
    }
    wait_for $(($1 * 3 + 20)) tapped || fail "the page's sound stalled at $WEB_REPLY bytes"
}

# sound_record_stop FILE: once the game has ended, what its page's sound
# consumed into FILE.
sound_record_stop() {
    ! game_running || fail "sound_record_stop: the game still runs"
    RECORDING=0
    web sound "$1"
    [ -s "$1" ] || fail "the page's sound consumed nothing"
}

GAMES=0

# game_start [ARG...]: a page of the game with the command line's options
# as the page's URL options (--seed N is ?seed=N, --windowed ?windowed, a
# replay file is served beside the page); GAME_PID is a process that ends,
# with the session's status, when the page says the session ended.
game_start() {
    local query=() record=
    GAMES=$((GAMES + 1))
    while [ $# -gt 0 ]; do
        case "$1" in
        --record)
            record=$2
            shift
            ;;
        --replay)
            cp "$2" "$WORK/served/watched.$GAMES.replay"
            query+=("replay=served/watched.$GAMES.replay")
            shift
            ;;
        --seed)
            query+=("seed=$2")
            shift
            ;;
        --*) query+=("${1#--}") ;;
        *) query+=("$1") ;;
        esac
        shift
    done
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill "$GAME_PID" 2>/dev/null || true
        wait "$GAME_PID" 2>/dev/null || true
    fi
    : >"$WORK/game.out"
    : >"$WORK/game.err"
    web load "$GAMES" "$(IFS='&' && echo "${query[*]}")" "$SOUND" "$RECORDING" "$record"
    local ended="$WORK/ended.$GAMES"
    (
        exec {WEB_TO}>&- {WEB_FROM}<&-
        until [ -e "$ended" ]; do sleep 0.05; done
        exit "$(cat "$ended")"
    ) &
    GAME_PID=$!
}

# The start question is the page's dialog, answered with the desktop's keys;
# any other box is a line of the page's message area.
QUESTION="Start FullScreen?"

# box_shown CAPTION: true while the page shows the question, or a message
# with that caption not yet answered.
box_shown() {
    if [ "$1" = "$QUESTION" ]; then
        web question
        [ "$WEB_REPLY" = 1 ]
    else
        web boxes "$1"
        [ "${WEB_REPLY% *}" = 1 ]
    fi
}

# box_count CAPTION: the page's messages with that caption (the question:
# 1 while it is asked).
box_count() {
    if [ "$1" = "$QUESTION" ]; then
        web question
        echo "$WEB_REPLY"
    else
        web boxes "$1"
        echo "${WEB_REPLY#* }"
    fi
}

# box_answer CAPTION yes|no|ok [SECONDS]: waits for the box (10 s by
# default) and answers it: the question with Return or Escape, a message by
# reading it.
box_answer() {
    local caption=$1 answer=$2
    wait_for "${3:-10}" box_shown "$caption" || fail "no \"$caption\" box appeared"
    if [ "$caption" = "$QUESTION" ]; then
        case "$answer" in
        yes) key Return 0.02 ;;
        no) key Escape 0.02 ;;
        *) fail "box_answer: the question has no answer '$answer'" ;;
        esac
    else
        [ "$answer" = ok ] || fail "box_answer: a message on the page has no answer '$answer'"
        web answered "$caption"
    fi
}

web_drawn() {
    web drawn
    [ "$WEB_REPLY" = 1 ]
}

# window_wait: waits for the game to run in the page and draw its first
# frames; the canvas then has the keyboard. Sets WID (the canvas).
window_wait() {
    wait_for 20 web_drawn || fail "the game did not start drawing in the page"
    WID=canvas
}

# game_window_shown: true while the game runs in the page.
game_window_shown() {
    web running
    [ "$WEB_REPLY" = 1 ]
}

# window_geometry, client_geometry: the canvas's WxH+X+Y in the page.
client_geometry() {
    web rect
    echo "$WEB_REPLY"
}
window_geometry() { client_geometry; }

# key KEY [HOLD], key_down KEY, key_up KEY: X key names as the page's key
# events ("alt+Return" holds Alt).
key() {
    key_down "$1"
    sleep "${2:-0.1}"
    key_up "$1"
}
key_down() { web key down "$1"; }
key_up() { web key up "$1"; }

# picture NAME: the canvas into $WORK/NAME.png.
picture() { web picture "$WORK/$1.png"; }

# helper_pids: the browser's processes.
helper_pids() {
    web pid
    [ -z "$WEB_REPLY" ] || { echo "$WEB_REPLY" && pgrep -P "$WEB_REPLY"; } || true
}
