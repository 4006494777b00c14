#!/usr/bin/env bash
# A private sound server for the Windows build under Wine, whose only output
# device here is a pulseaudio server: one null sink "cap" (44.1 kHz stereo,
# 32-bit float), listening on a socket in DIR, for the Wine processes that
# name it in PULSE_SERVER (unix:DIR/native), with a log of its events in
# DIR/events (every stream a program opens on it shows as a new sink input).
# The DirectSound tests (tests/platform) and the end-to-end tests under Wine
# (tests/e2e/drivers/wine.sh) use it.
#   sound_server.sh start DIR    starts it and writes DIR/status: "ready", or
#                                why it could not start (the tests then skip
#                                or fail, printing that line); exits 0 either way
#   sound_server.sh streams DIR  how many playback streams it has seen opened
#   sound_server.sh stop DIR     stops the server started in DIR
# The server and its log run detached, their output in DIR: a process holding
# the test's stdout would keep ctest waiting.
set -uo pipefail

action=${1:?usage: $0 start|streams|stop DIR}
dir=${2:?usage: $0 start|streams|stop DIR}
export PULSE_SERVER="unix:$dir/native"

stop_pid() {
    [ -f "$dir/$1" ] || return 0
    local pid
    pid=$(cat "$dir/$1")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$dir/$1"
}
stop_server() {
    stop_pid events.pid
    stop_pid pid
}

# until_true TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# false after TENTHS tries.
until_true() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

logged_change() {
    pactl set-sink-mute cap toggle && grep -q "on sink #" "$dir/events"
}

case "$action" in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p -m 700 "$dir"
    status() { echo "$1" >"$dir/status"; echo "sound server: $1"; }
    if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
        status "pulseaudio and pactl are not installed (scripts/setup-deps test)"
        exit 0
    fi
    XDG_RUNTIME_DIR="$dir" setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --realtime=no --use-pid-file=no \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
        -L "module-null-sink sink_name=cap rate=44100 format=float32le channels=2" \
        >"$dir/server.log" 2>&1 </dev/null &
    echo $! >"$dir/pid"
    if ! until_true 100 pactl info; then
        stop_server
        status "the sound server did not start: $(tail -n 1 "$dir/server.log")"
        exit 0
    fi
    setsid pactl subscribe >"$dir/events" 2>&1 </dev/null &
    echo $! >"$dir/events.pid"
    # The log is ready once it shows a change made after it started.
    if ! until_true 100 logged_change; then
        stop_server
        status "the sound server's event log did not start"
        exit 0
    fi
    pactl set-sink-mute cap 0
    status ready
    ;;
streams)
    grep -c "'new' on sink-input" "$dir/events" 2>/dev/null || true
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|streams|stop DIR" >&2
    exit 2
    ;;
esac
