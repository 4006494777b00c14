# The native driver: the Linux build (SDL2) under a private Xvfb, driven with
# xdotool. The sound device is SDL's disk driver, which writes every byte the
# device plays to a file of its own for each game (so the files tell how often
# a device was opened, and what it played); an absent device is a driver name
# SDL does not have.
#
# Programs (environment, defaults from the release build): GAME, SONG_TOOL,
# SIM, CLOSER (tests/e2e/close_window.cpp), ICON (the window icon's pixels).
source "$E2E_DIR/drivers/x11.sh"

build=${E2E_BUILD:-$E2E_DIR/../../build/release}
GAME=${GAME:-$build/app/derivar}
SONG_TOOL=${SONG_TOOL:-$build/tools/song/derivar-song}
SIM=${SIM:-$build/tools/sim/derivar-sim}
CLOSER=${CLOSER:-$build/tests/e2e/derivar-close-window}
ICON=${ICON:-$build/assets/window_icon_64.rgba}
[ -x "$GAME" ] || fail "no game at $GAME (build the release preset, or set GAME)"

# Asked for within a second; the bound is loose because the machine is shared.
QUIT_MS=2000
# The disk driver writes exactly what the device plays.
SOUND_MAY_BREAK=0
SOUND_RECORD_SECONDS=10
# With no window manager SDL's windows have no frame.
WINDOW_FRAME=0
# The SDL message boxes' answers: Escape is the "No" button's key.
BOX_KEY_YES=Return
BOX_KEY_NO=Escape

# The game's settings file, in the test's own settings folder (lib.sh).
SETTINGS_FILE=$XDG_CONFIG_HOME/derivar/derivar.conf
# The folder of the game's table of best scores, the test's own (lib.sh).
SCORES_FOLDER=$XDG_DATA_HOME/derivar

driver_lacks() {
    case "$1" in
    picture_reference)
        echo "this is the Linux build: the picture the Windows build's is compared with"
        ;;
    *) return 1 ;;
    esac
}

# display_start [SCREEN [XVFB_ARG...]]: a new display whose only mode is
# SCREEN (WxHxDEPTH, 800x600x24 by default); the previous one ends first.
display_start() {
    stop_x
    start_x "$@"
}
display_stop() { stop_x; }

SOUND=present
GAMES=0
RECORDING=0

# sound_device present|absent: the sound device the next games find.
sound_device() { SOUND=$1; }

# sound_opened: how many times the games have opened a sound device so far.
sound_opened() { find "$WORK" -maxdepth 1 -name 'sound.*.raw' | wc -l; }

# sound_record_start: what the next game's device plays is recorded, from
# its first byte.
sound_record_start() { RECORDING=1; }

# sound_record_wait SECONDS: lets the game play SECONDS while the recording
# runs (it goes on until the game ends).
sound_record_wait() { sleep "$1"; }

# sound_record_stop FILE: once the game has ended, the recording as 8-bit
# stereo bytes at 44100 Hz into FILE.
sound_record_stop() {
    ! game_running || fail "sound_record_stop: the game still runs"
    RECORDING=0
    [ -s "$WORK/recording.raw" ] || fail "the device recorded nothing"
    mv "$WORK/recording.raw" "$1"
}

# game_start [ARG...]: the game, with no shader cache and SIGINT not ignored.
game_start() {
    GAMES=$((GAMES + 1))
    local audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.$GAMES.raw")
    [ "$RECORDING" -eq 0 ] || audio=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/recording.raw")
    [ "$SOUND" = present ] || audio=(SDL_AUDIODRIVER=no-such-driver)
    # SIGINT as a terminal's Ctrl+C sends it: a script's job in the
    # background would start with it ignored.
    env --default-signal=INT "${audio[@]}" MESA_SHADER_CACHE_DISABLE=true \
        "$GAME" "$@" >"$WORK/game.out" 2>"$WORK/game.err" </dev/null &
    GAME_PID=$!
}

# helper_pids: the processes besides the game's that draw or play for it.
helper_pids() { echo "$XVFB_PID"; }
