#!/usr/bin/env bash
# The music of the Windows build as a listener hears it: the game under Wine
# plays through DirectSound into a private sound server's null sink, whose
# monitor is recorded for 30 s. Past the recording's first second, it is
# mapped back to 8-bit samples and must hold 10 s without a break equal,
# byte for byte, to what derivar-song renders for the embedded song; every
# break is printed. The game then quits on F12 with status 0; underruns it
# reports are printed.
#
# Under Wine only, the breaks. Wine's sound driver asks the server for about
# 5 ms of buffer and feeds it from a timer thread that, on these shared 2-core
# machines with the picture drawn in software, misses that often: the server
# plays silence in the middle of the music (seen: 15-25 ms every half second,
# about 4% of the stream, with the game reporting no underrun and the bytes
# around each silence following on in the render). The game is given 300 ms
# of server buffer (PULSE_LATENCY_MSEC) and Wine's sound threads run at
# real-time priority, as a system's own mixer would; that ends the steady
# silences. What remains comes mostly in the stream's first 10 s: Wine skips
# a 10 ms period of the stream (882 bytes) or the server puts in up to 170 ms
# of silence, sometimes with a few periods skipped too (seen: from none to six
# such breaks in a run, one as late as 28 s), the stream going on in the
# render's order after each. Hence a recording three times the 10 s it must
# hold. On Windows the system mixes DirectSound's buffers into the device
# itself.
#
# Usage: wine_music_capture.sh path/to/derivar.exe path/to/wineprefix path/to/derivar-song.exe
source "$(dirname "$0")/wine_lib.sh"
SONG_TOOL=${3:?usage: $0 derivar.exe wineprefix derivar-song.exe}
RECORD_SECONDS=30
SKIP_SECONDS=1
MATCH_SECONDS=10

command -v parec >/dev/null || fail "parec is needed (scripts/setup-deps --windows)"
command -v python3 >/dev/null || fail "python3 is needed"
began=$(now_ms)

wine_start_sound
wine_start_x 1024x768x24
# The recording runs from before the game starts: the music's first chunks
# are in it, after the sink's silence.
parec --device=cap.monitor --format=float32le --rate=44100 --channels=2 --raw \
    --latency-msec=200 >"$WORK/capture.f32" 2>"$WORK/parec.err" </dev/null &
PAREC_PID=$!
stop_recording() {
    kill "$PAREC_PID" 2>/dev/null || true
    wait "$PAREC_PID" 2>/dev/null || true
}
trap 'stop_recording; wine_cleanup' EXIT
PULSE_LATENCY_MSEC=300 start_game
answer_box "Start FullScreen?" n
wait_game_window
wait_for 5 eval '[ "$(streams_opened)" -ge 1 ]' ||
    fail "the game opened no stream on the sound server"
# Wine's sound threads (its DirectSound mixer and its pulse driver's threads)
# at real-time priority, as a system's own mixer runs; where that is not
# permitted they stay as they are.
raised=0
for task in /proc/"$GAME_PID"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in
    winepulse* | wine_dsound*)
        chrt -f -p 50 "${task##*/}" 2>/dev/null && raised=$((raised + 1))
        ;;
    esac
done
echo "Wine sound threads at real-time priority: $raised"

# Whole seconds of recording, counted in its bytes (8 per frame).
wanted=$((RECORD_SECONDS * 44100 * 8))
recorded() { [ "$(stat -c %s "$WORK/capture.f32")" -ge "$wanted" ]; }
wait_for $((RECORD_SECONDS + 20)) recorded || fail "the recording stalled at \
$(stat -c %s "$WORK/capture.f32") bytes: $(cat "$WORK/parec.err")"
stop_recording

quit_with_f12 "the game with its music"
if grep -q "underrun" "$WORK/game.err"; then
    echo "the game reports: $(grep underrun "$WORK/game.err")"
else
    echo "the game reports no underrun"
fi

# The render covers the whole recording and more: the song starts after the
# recording does.
wine "$SONG_TOOL" render --seconds $((RECORD_SECONDS + 5)) -o - \
    >"$WORK/render.raw" 2>"$WORK/render.err" </dev/null ||
    fail "derivar-song could not render the embedded song: $(cat "$WORK/render.err")"
python3 "$(dirname "$0")/capture_match.py" "$WORK/capture.f32" "$WORK/render.raw" \
    "$SKIP_SECONDS" "$MATCH_SECONDS" || fail "the recording does not match the render"
echo "the music test took $(($(now_ms) - began)) ms"
