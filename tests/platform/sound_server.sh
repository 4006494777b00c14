#!/usr/bin/env bash
# A private sound server for the DirectSound tests under Wine, whose only
# output device here is a pulseaudio server: one null sink (44.1 kHz stereo),
# listening on a socket in DIR, for the tests that name it in PULSE_SERVER.
#   sound_server.sh start DIR   starts it and writes DIR/status: "ready", or
#                               why it could not start (the tests then skip
#                               and print that line); exits 0 either way
#   sound_server.sh stop DIR    stops the server started in DIR
# The server runs detached, its output in DIR/server.log: a process holding
# the test's stdout would keep ctest waiting.
set -uo pipefail

action=${1:?usage: $0 start|stop DIR}
dir=${2:?usage: $0 start|stop DIR}

stop_server() {
    [ -f "$dir/pid" ] || return 0
    local pid
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$dir/pid"
}

case "$action" in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p -m 700 "$dir"
    status() { echo "$1" >"$dir/status"; echo "sound server: $1"; }
    if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
        status "pulseaudio and pactl are not installed (scripts/setup-deps --windows)"
        exit 0
    fi
    XDG_RUNTIME_DIR="$dir" setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --realtime=no --use-pid-file=no \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        -L "module-null-sink sink_name=cap rate=44100 format=float32le channels=2" \
        >"$dir/server.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do
        if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
            status ready
            exit 0
        fi
        kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
        sleep 0.1
    done
    stop_server
    status "the sound server did not start: $(tail -n 1 "$dir/server.log")"
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
