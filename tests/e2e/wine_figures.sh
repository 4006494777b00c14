#!/usr/bin/env bash
# Figures of the Windows build under Wine (not a test), beside the Linux
# build's on the same X server in the same run: launch to the start question
# on screen, answer to the first drawn frame (both with the Wine server up and
# the prefix warm), and the CPU use of the attract screen.
#
# Usage: tests/e2e/wine_figures.sh derivar.exe WINEPREFIX linux-derivar [SECONDS] [RUNS]
#
# CPU use is user + system time over wall time, in % of one core: the game's
# process (all its threads, the software renderer's included), the Wine
# server, and the other Wine processes of the prefix (services, devices), each
# on its own; for the Linux build the game's process and the X server.
source "$(dirname "$0")/wine_lib.sh"
LINUX_GAME=${3:?usage: $0 derivar.exe wineprefix linux-derivar [SECONDS] [RUNS]}
SPAN=${4:-10}
RUNS=${5:-5}
TICKS=$(getconf CLK_TCK)

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The processes of this prefix other than the game: those whose environment
# names it (the Wine server and the services it starts, and the X and sound
# servers this script started after naming it).
prefix_pids() {
    local pid
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$pid" != "$GAME_PID" ] || continue
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}

# cpu_share SECONDS PID...: each PID's CPU use over SECONDS, as "comm=percent".
cpu_share() {
    local span=$1 pid
    shift
    declare -A before
    for pid in "$@"; do before[$pid]=$(ticks_of "$pid"); done
    local w0 w1
    w0=$(now_ms)
    sleep "$span"
    w1=$(now_ms)
    for pid in "$@"; do
        awk -v t="$(($(ticks_of "$pid") - before[$pid]))" -v w="$((w1 - w0))" -v hz="$TICKS" \
            -v name="$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)" \
            'BEGIN { printf "%s=%.1f%% ", name, 100 * (t / hz) / (w / 1000) }'
    done
    echo
}

# first_frame_ms: starts the game, answers "No" and prints the time from the
# launch to the box on screen and from the answer to the first frame that is
# not black; leaves the game running with WID set.
first_frame_ms() {
    local start box answered
    start=$(now_ms)
    start_game
    wait_for 10 box_id "Start FullScreen?" || fail "no start question"
    box=$(($(now_ms) - start))
    local id
    id=$(box_id "Start FullScreen?")
    timeout 10 xdotool windowfocus --sync "$id"
    answered=$(now_ms)
    xdotool key n
    wait_for 10 game_window_id || fail "no game window"
    WID=$(game_window_id)
    wait_for 10 window_drawn || fail "the window stays black"
    echo "launch to question ${box} ms, answer to first frame $(($(now_ms) - answered)) ms"
}

quit_game() {
    timeout 10 xdotool windowfocus --sync "$WID" || true
    press F12 0.02
    wait_exit 10 || fail "F12 did not end the game"
}

wine_start_sound
wine_start_x 1024x768x24
for run in $(seq "$RUNS"); do
    echo -n "wine run $run: "
    first_frame_ms
    quit_game
done

first_frame_ms >/dev/null
sleep 2
echo "wine attract CPU over ${SPAN} s: $(cpu_share "$SPAN" "$GAME_PID" $(prefix_pids))"
quit_game

SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
    "$LINUX_GAME" --windowed >"$WORK/game.out" 2>"$WORK/game.err" </dev/null &
GAME_PID=$!
wait_game_window
sleep 2
echo "linux attract CPU over ${SPAN} s: $(cpu_share "$SPAN" "$GAME_PID" "$XVFB_PID")"
quit_game
