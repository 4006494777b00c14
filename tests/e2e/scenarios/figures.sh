# Figures of the running game (not a test): from the launch to the start
# question on screen, from the answer to the window on screen and to its first
# drawn frame (RUNS times), the CPU use over SECONDS on the attract screen and
# SECONDS in play, and the game's peak memory.
#
# Usage: tests/e2e/run.sh DRIVER figures [SECONDS] [RUNS]
#
# CPU use is user + system time over wall time, in % of one core: the game's
# process (all its threads, the software renderer's included), and each of
# the processes that draw or play for it (the driver's helper_pids: the X
# server, and under Wine the Wine server and the prefix's services). Play is
# scripted with keys: Down held for fast drops, the pieces spread over the
# well by Left/Right taps, F1 pressed again whenever a game has ended, so the
# board stays high; the share of the well covered by cells is sampled from
# pictures and reported alongside. FIGURES_SMAPS and FIGURES_SHOT name files
# for the game's memory map summary and its last picture.
SPAN=${1:-30}
RUNS=${2:-5}
TICKS=$(getconf CLK_TCK)

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# cpu_share SECONDS PID...: each PID's CPU use over SECONDS, as "comm=percent",
# while the caller's background work (if any) goes on.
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

# Share of the well's inside not showing the dark blue background.
well_cover() {
    picture cover
    convert "$WORK/cover.png" -crop "$WELL" +repage -fuzz 20% -fill black \
        -opaque '#00004d' -fill white +opaque black -colorspace gray -format '%[fx:mean*100]' info:
}

# first_frame: starts the game, answers "No" and prints the times from the
# launch to the question on screen, and from the answer to the window on
# screen and to its first drawn frame; leaves the game running with WID set.
first_frame() {
    local start question answered shown
    start=$(now_ms)
    game_start
    wait_for 10 box_shown "Start FullScreen?" || fail "no start question"
    question=$(($(now_ms) - start))
    answered=$(now_ms)
    box_answer "Start FullScreen?" no
    wait_for 10 game_window_shown || fail "no game window"
    shown=$(($(now_ms) - answered))
    window_wait
    echo "launch to question $question ms, answer to window $shown ms," \
        "to first frame $(($(now_ms) - answered)) ms"
}

display_start 1024x768x24
for run in $(seq "$RUNS"); do
    echo -n "run $run: "
    first_frame
    quit_with_f12 >/dev/null
done

first_frame >/dev/null
sleep 2
echo "attract screen over $SPAN s: $(cpu_share "$SPAN" "$GAME_PID" $(helper_pids))"

key F1
key_down Down
(
    # Far left, far right, then ever closer to the middle, where pieces
    # come in: the sides fill first and the game lasts longer.
    moves=("Left Left Left Left Left" "Right Right Right Right Right" "Left Left Left"
        "Right Right Right" "Left Left Left Left" "Right Right Right Right" "Left" "Right" "")
    i=0
    while :; do
        for k in ${moves[i % ${#moves[@]}]}; do
            key "$k" 0.035 # held over a frame, or the game never sees it
            sleep 0.035
        done
        key F1 0.035 # ignored while a game runs; starts the next one after a game over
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
play_cpu=$(cpu_share "$SPAN" "$GAME_PID" $(helper_pids))
kill "$player" "$sampler" 2>/dev/null || true
wait "$player" "$sampler" 2>/dev/null || true
key_up Down
echo "in play over $SPAN s: $play_cpu"
echo "well covered by cells (%, every 3 s): $(tr '\n' ' ' <"$WORK/cover.txt")"
echo "peak memory: $(awk '/VmHWM/ {printf "%.1f MiB", $2 / 1024}' "/proc/$GAME_PID/status")"
cp "/proc/$GAME_PID/smaps_rollup" "${FIGURES_SMAPS:-/dev/null}" 2>/dev/null || true
picture last
cp "$WORK/last.png" "${FIGURES_SHOT:-/dev/null}" 2>/dev/null || true
quit_with_f12 >/dev/null
