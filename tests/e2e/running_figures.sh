#!/usr/bin/env bash
# Figures of the running game under Xvfb (not a test): the time from answering
# the start question to the window being on screen, the game's CPU use over
# 30 s on the attract screen and 30 s in play, and its peak memory.
#
# Usage: tests/e2e/running_figures.sh build/release/app/derivar [SECONDS]
#
# CPU use is the game process's user + system time (all its threads, the
# software renderer's included) over the wall time, in % of one core. Play is
# scripted with keys: Down held for fast drops, the pieces spread over the
# well by Left/Right taps, F1 pressed again whenever a game has ended, so the
# board stays high; the share of the well covered by cells is sampled from
# screenshots and reported alongside.
source "$(dirname "$0")/lib.sh"
SPAN=${2:-30}
TICKS=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }

# cpu_percent SECONDS: the game's CPU use while the caller's background work
# (if any) runs for SECONDS.
measure_cpu() {
    local t0 w0 t1 w1
    t0=$(cpu_ticks)
    w0=$(now_ms)
    sleep "$1"
    t1=$(cpu_ticks)
    w1=$(now_ms)
    awk -v t="$((t1 - t0))" -v w="$((w1 - w0))" -v hz="$TICKS" \
        'BEGIN { printf "%.1f", 100 * (t / hz) / (w / 1000) }'
}

# Share of the well's inside not showing the dark blue background.
well_cover() {
    import -window root "$WORK/cover.png"
    convert "$WORK/cover.png" -crop 440x500+100+25 +repage -fuzz 20% -fill black \
        -opaque '#00004d' -fill white +opaque black -colorspace gray -format '%[fx:mean*100]' info:
}

# window_up_ms: starts the game, answers "No" and appends the time until the
# window is viewable to $WORK/ups.
window_up_ms() {
    start_game
    wait_for 10 box_id "Start FullScreen?" || fail "no start question"
    local id start
    id=$(box_id "Start FullScreen?")
    timeout 10 xdotool windowfocus --sync "$id"
    start=$(now_ms)
    xdotool key Escape
    until xwininfo -name DERIVAR 2>/dev/null | grep -q IsViewable; do
        [ $(($(now_ms) - start)) -lt 10000 ] || fail "no window"
    done
    echo $(($(now_ms) - start)) >>"$WORK/ups"
}

start_x

for _ in 1 2 3 4 5; do
    window_up_ms
    wait_game_window
    press F12 0.02
    wait_exit 10 || fail "F12 did not end the game"
done
echo "window up after the answer (ms, 5 runs): $(tr '\n' ' ' <"$WORK/ups")"

start_game
answer_box "Start FullScreen?" Escape
wait_game_window
sleep 2
echo "attract screen: $(measure_cpu "$SPAN") % of one core over $SPAN s"

press F1
xdotool keydown Down
(
    # Far left, far right, then ever closer to the middle, where pieces
    # come in: the sides fill first and the game lasts longer.
    moves=("Left Left Left Left Left" "Right Right Right Right Right" "Left Left Left"
        "Right Right Right" "Left Left Left Left" "Right Right Right Right" "Left" "Right" "")
    i=0
    while :; do
        for key in ${moves[i % ${#moves[@]}]}; do
            press "$key" 0.035 # held over a frame, or the game never sees it
            sleep 0.035
        done
        press F1 0.035 # ignored while a game runs; starts the next one after a game over
        i=$((i + 1))
        sleep 0.2
    done
) &
player=$!
(
    for ((s = 0; s < SPAN; s += 3)); do
        sleep 3
        well_cover
        echo
    done
) >"$WORK/cover.txt" &
sampler=$!
play_cpu=$(measure_cpu "$SPAN")
kill "$player" "$sampler" 2>/dev/null || true
wait "$player" "$sampler" 2>/dev/null || true
xdotool keyup Down
echo "in play: $play_cpu % of one core over $SPAN s;" \
    "well covered by cells (%, every 3 s): $(tr '\n' ' ' <"$WORK/cover.txt")"
echo "peak memory: $(awk '/VmHWM/ {printf "%.1f MiB", $2 / 1024}' "/proc/$GAME_PID/status")"
cp "/proc/$GAME_PID/smaps_rollup" "${FIGURES_SMAPS:-/dev/null}" 2>/dev/null || true
shot last
cp "$WORK/last.png" "${FIGURES_SHOT:-/dev/null}" 2>/dev/null || true
press F12 0.02
wait_exit 10 || fail "F12 did not end the game"
