# The Wine driver: the Windows build under Wine on a private Xvfb, driven
# with xdotool like the Linux build (drivers/x11.sh). The prefix is shared by
# the scenarios of one run and made before them (scripts/wine-prefix.sh,
# make_wine_prefix); each display has a Wine server of its own, started on it
# and stopped before the display changes and at the end (a server keeps the
# screen modes of the display it started on). The sound device is a private
# sound server's null sink (tests/platform/sound_server.sh), recorded from
# its monitor; an absent device is a server that does not exist.
#
# Programs (environment, defaults from the windows build): GAME, SONG_TOOL,
# SIM (.exe), WINEPREFIX, and REFERENCE_GAME, the Linux build's game whose
# picture the Windows build's is compared with.
source "$E2E_DIR/drivers/x11.sh"
source "$E2E_DIR/../../scripts/wine-prefix.sh"

build=${E2E_BUILD:-$E2E_DIR/../../build/windows}
GAME=${GAME:-$build/app/derivar.exe}
SONG_TOOL=${SONG_TOOL:-$build/tools/song/derivar-song.exe}
SIM=${SIM:-$build/tools/sim/derivar-sim.exe}
REFERENCE_GAME=${REFERENCE_GAME:-$E2E_DIR/../../build/release/app/derivar}
use_wine_prefix "${WINEPREFIX:-$build/e2e-wineprefix}"
WINE_LOG="$WORK/wine.log"
[ -f "$GAME" ] || fail "no game at $GAME (build the windows preset, or set GAME)"
[ -f "$WINEPREFIX/system.reg" ] ||
    fail "no Wine prefix at $WINEPREFIX (the prefix set-up test makes it: make_wine_prefix)"
LAUNCHER="$E2E_DIR/../../cmake/wine-run.sh"
# The games a scenario ends enter the table of best scores in the shared
# prefix's application-data folder: each scenario starts without one, so no
# table from another reaches its pictures.
rm -f "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/derivar/scores.txt* \
    "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/derivar/*.replay

# Whether F12 ends the game within a second is the native driver's to tell;
# here only that it ends in the 10 s that quit_with_f12 waits.
QUIT_MS=10000
# Wine's sound driver asks the server for about 5 ms of buffer and feeds it
# from a timer thread that, on these shared 2-core machines with the picture
# drawn in software, misses that often: the server plays silence in the
# middle of the music (seen: 15-25 ms every half second, about 4% of the
# stream, with the game reporting no underrun and the bytes around each
# silence following on in the render). A recording's game is given 300 ms of
# server buffer (PULSE_LATENCY_MSEC) and Wine's sound threads run at
# real-time priority, as a system's own mixer would; that ends the steady
# silences. What remains comes mostly in the stream's first 10 s: Wine skips
# a 10 ms period of the stream (882 bytes) or the server puts in up to 170 ms
# of silence, sometimes with a few periods skipped too (seen: from none to six
# such breaks in a run, one as late as 28 s), the stream going on in the
# render's order after each. Hence a recording three times the 10 s it must
# hold without a break. On Windows the system mixes DirectSound's buffers
# into the device itself.
SOUND_MAY_BREAK=1
SOUND_RECORD_SECONDS=30
# Wine draws the frame of a window itself, window manager or not.
WINDOW_FRAME=1
# Escape answers a yes/no box with IDCANCEL under Wine only; on Windows "n"
# is the No button's key.
BOX_KEY_YES=Return
BOX_KEY_NO=n

driver_lacks() {
    case "$1" in
    no_display)
        echo "a Windows program always has a desktop: running with no display (or none usable) is the SDL build's"
        ;;
    x_fonts)
        echo "Wine draws its message boxes with fonts of its own: the X server's fonts do not matter to them"
        ;;
    x_window_icon)
        echo "the X window's icon is Wine's copy of the Windows icon; the Windows build's icons are checked in its resources (tests/platform/win32)"
        ;;
    user_settings)
        echo "every scenario shares one Wine prefix, where a settings file would reach the others; the file is checked in the Linux build's scenario and the shell's unit tests"
        ;;
    user_scores)
        echo "every scenario shares one Wine prefix, where a table of scores would reach the others; the table is checked in the Linux build's scenario and the shell's unit tests"
        ;;
    x_close)
        echo "SIGTERM, the X window closed or destroyed by another client and a lost X server reach a Windows program only as Wine translates them"
        ;;
    quit_signals)
        echo "under Wine SIGTERM ends a Windows program at once, and SIGINT reaches it as a console's Ctrl+C only when it has a console of its own, which a windowed program started with its output redirected does not take"
        ;;
    *) return 1 ;;
    esac
}

WINE_SERVER_UP=0
wine_stop() {
    [ "$WINE_SERVER_UP" -eq 1 ] || return 0
    stop_wine_server
    WINE_SERVER_UP=0
}
on_exit wine_stop

# display_start [SCREEN [XVFB_ARG...]]: a new display (1024x768x24 by
# default: a framed 800x600 window fits on it whole) with a Wine server of its
# own, the prefix's services up before the game starts (a game launched into
# a server that is still starting them takes most of a second longer).
display_start() {
    wine_stop
    stop_x
    start_x "${1:-1024x768x24}" "${@:2}"
    start_wine_server || fail "the Wine server did not start: $(tail -n 5 "$WINE_LOG")"
    WINE_SERVER_UP=1
}
display_stop() {
    wine_stop
    stop_x
}

SOUND=present
SOUND_DIR="$WORK/sound"
SOUND_UP=0
sound_stop() {
    [ "$SOUND_UP" -eq 1 ] || return 0
    bash "$E2E_DIR/../platform/sound_server.sh" stop "$SOUND_DIR" >/dev/null
    SOUND_UP=0
}
on_exit sound_stop

# The sound server starts with the first game that has a device.
sound_up() {
    [ "$SOUND_UP" -eq 0 ] || return 0
    bash "$E2E_DIR/../platform/sound_server.sh" start "$SOUND_DIR" >/dev/null
    SOUND_UP=1
    [ "$(cat "$SOUND_DIR/status")" = ready ] || fail "$(cat "$SOUND_DIR/status")"
}

# sound_device present|absent: the sound device the next games find.
sound_device() { SOUND=$1; }

# sound_opened: how many streams the games have opened so far.
sound_opened() {
    [ "$SOUND_UP" -eq 1 ] || { echo 0; return; }
    bash "$E2E_DIR/../platform/sound_server.sh" streams "$SOUND_DIR"
}

PAREC_PID=
RECORDING=0
parec_stop() {
    [ -n "$PAREC_PID" ] || return 0
    kill "$PAREC_PID" 2>/dev/null || true
    wait "$PAREC_PID" 2>/dev/null || true
    PAREC_PID=
}
on_exit parec_stop

# sound_record_start: records the sink from now on, so that the music's
# first chunks are in it after the sink's silence.
sound_record_start() {
    sound_up
    PULSE_SERVER="unix:$SOUND_DIR/native" parec --device=cap.monitor --format=float32le \
        --rate=44100 --channels=2 --raw --latency-msec=200 \
        >"$WORK/recording.f32" 2>"$WORK/parec.err" </dev/null &
    PAREC_PID=$!
    RECORDING=1
}

# sound_record_wait SECONDS: once the game's stream is open, its sound
# threads at real-time priority (where permitted), then the recording holds
# SECONDS and stops.
sound_record_wait() {
    wait_for 5 eval '[ "$(sound_opened)" -ge 1 ]' ||
        fail "the game opened no stream on the sound server"
    local task raised=0
    for task in /proc/"$GAME_PID"/task/*; do
        case "$(cat "$task/comm" 2>/dev/null)" in
        winepulse* | wine_dsound*)
            chrt -f -p 50 "${task##*/}" 2>/dev/null && raised=$((raised + 1))
            ;;
        esac
    done
    echo "Wine sound threads at real-time priority: $raised"
    # Whole seconds of recording, counted in its bytes (8 per frame).
    local wanted=$(($1 * 44100 * 8))
    recorded() { [ "$(stat -c %s "$WORK/recording.f32")" -ge "$wanted" ]; }
    wait_for $(($1 + 20)) recorded || fail "the recording stalled at \
$(stat -c %s "$WORK/recording.f32") bytes: $(cat "$WORK/parec.err")"
    parec_stop
}

# sound_record_stop FILE: the recording as 8-bit stereo bytes into FILE.
# The sink carries each 8-bit sample u as the float (u - 128) / 128 exactly;
# any other value fails.
sound_record_stop() {
    parec_stop
    RECORDING=0
    python3 "$E2E_DIR/drivers/float_to_bytes.py" "$WORK/recording.f32" "$1" ||
        fail "the recording is not the game's 8-bit samples"
}

# game_start [ARG...]: the game under Wine. The wine launcher execs the
# loader, so GAME_PID is the Windows process and its exit status is the exe's.
game_start() {
    local sound=(PULSE_SERVER="unix:$WORK/no-sound-server")
    if [ "$SOUND" = present ]; then
        sound_up
        sound=(PULSE_SERVER="unix:$SOUND_DIR/native")
    fi
    [ "$RECORDING" -eq 0 ] || sound+=(PULSE_LATENCY_MSEC=300)
    env "${sound[@]}" wine "$GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" </dev/null &
    GAME_PID=$!
}

# reference_start [ARG...]: the Linux build's game on the same display, for
# pictures to compare with; silent.
reference_start() {
    [ -x "$REFERENCE_GAME" ] || skip "no Linux build of the game at $REFERENCE_GAME to compare" \
        "with (build the release preset, or set REFERENCE_GAME)"
    SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
        "$REFERENCE_GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" </dev/null &
    GAME_PID=$!
}

# run_tool song|sim ARG...: a tool of the same build, under Wine through the
# build's launcher.
run_tool() {
    local tool=$1
    shift
    case "$tool" in
    song) "$LAUNCHER" "$SONG_TOOL" "$@" </dev/null ;;
    sim) "$LAUNCHER" "$SIM" "$@" </dev/null ;;
    *) fail "run_tool: no tool '$tool'" ;;
    esac
}

# helper_pids: the processes besides the game's that draw or play for it:
# the X server, and those whose environment names the prefix (the Wine server
# and the services it starts).
helper_pids() {
    local pid
    echo "$XVFB_PID"
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$pid" != "$GAME_PID" ] && [ "$pid" != "$XVFB_PID" ] || continue
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}
