#!/usr/bin/env bash
# The music under load (not a test; it takes as long as you ask): one busy
# loop per core at lowered priority, then music_capture.sh for SECONDS of play
# (default 600). It reports the device's underruns (the game prints them at
# exit when there are any) and checks the whole capture against the render.
#
# Usage: tests/e2e/music_soak.sh derivar derivar-close-window derivar-song [SECONDS]
set -euo pipefail
here=$(dirname "$0")
seconds=${4:-600}
loops=()
stop_loops() {
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_loops EXIT
for _ in $(seq "$(nproc)"); do
    nice -n 10 bash -c 'while :; do :; done' &
    loops+=($!)
done
echo "busy loops: ${loops[*]} (nice 10); playing for $seconds s"
PLAY_SECONDS=$seconds bash "$here/music_capture.sh" "$1" "$2" "$3"
