# The music under load (not a test; it takes as long as you ask): one busy
# loop per core at lowered priority, then the music_capture scenario for
# SECONDS of play (default 600). It reports the device's underruns (the game
# prints them at exit when there are any) and checks the whole capture
# against the render as that scenario does under the driver.
#
# Usage: tests/e2e/run.sh native music_soak [SECONDS]
loops=()
stop_loops() {
    local pid
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
on_exit stop_loops
for _ in $(seq "$(nproc)"); do
    nice -n 10 bash -c 'while :; do :; done' &
    loops+=($!)
done
PLAY_SECONDS=${1:-600}
echo "busy loops: ${loops[*]} (nice 10); playing for $PLAY_SECONDS s"
source "$E2E_DIR/scenarios/music_capture.sh"
