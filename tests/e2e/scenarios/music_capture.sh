# The music as the player hears it: what the sound device played while the
# game ran is recorded (SOUND_RECORD_SECONDS, or PLAY_SECONDS when given) and
# compared byte for byte with what derivar-song of the same build renders for
# the embedded song. The game must then quit on F12 with status 0.
#
# Where the driver's sound path plays exactly what the device is given
# (SOUND_MAY_BREAK=0), after the initial silence (the device paused, then the
# ring's prefill of silence, then the song's own silent lead-in) the whole
# recording must equal the render: no chunk dropped, repeated or reordered;
# and the game must report no underrun. Where the sound server may put
# breaks in (SOUND_MAY_BREAK=1, the driver says why), the recording past its
# first second must hold MATCH_SECONDS without a break equal to the render,
# every break is printed, and so are the underruns the game reports.
PLAY_SECONDS=${PLAY_SECONDS:-$SOUND_RECORD_SECONDS}
MATCH_SECONDS=10
began=$(now_ms)

# first_sound FILE: offset of the first byte that is not silence (128), -1
# when there is none. (awk leaves as soon as it knows, which ends od early.)
first_sound() {
    (
        set +o pipefail
        od -An -v -tu1 -w1 "$1" | awk '$1 != 128 { print NR - 1; found = 1; exit }
                                        END { if (!found) print -1 }'
    )
}

display_start 1024x768x24
sound_record_start
game_start
box_answer "Start FullScreen?" no
window_wait
key F1
sound_record_wait "$PLAY_SECONDS"
game_running || fail "the game ended on its own"
quit_with_f12 "the game with its music"
sound_record_stop "$WORK/capture.raw"
if grep -q "underrun" "$WORK/game.err"; then
    [ "$SOUND_MAY_BREAK" -eq 1 ] || fail "the device ran dry: $(grep underrun "$WORK/game.err")"
    echo "the game reports: $(grep underrun "$WORK/game.err")"
else
    echo "the game reports no underrun"
fi

# The render covers the whole recording and more: the song starts after the
# recording does.
run_tool song render --seconds $((PLAY_SECONDS + 5)) -o - >"$WORK/render.raw" 2>"$WORK/render.err" ||
    fail "derivar-song could not render the embedded song: $(cat "$WORK/render.err")"

if [ "$SOUND_MAY_BREAK" -eq 1 ]; then
    python3 "$E2E_DIR/capture_match.py" "$WORK/capture.raw" "$WORK/render.raw" 1 "$MATCH_SECONDS" ||
        fail "the recording does not match the render"
    echo "the music scenario took $(($(now_ms) - began)) ms"
    exit 0
fi

captured=$(stat -c %s "$WORK/capture.raw")
heard=$(first_sound "$WORK/capture.raw")
expected=$(first_sound "$WORK/render.raw")
[ "$heard" -ge 0 ] || fail "the capture of $captured bytes is all silence"
[ "$expected" -ge 0 ] || fail "the render is all silence"
[ "$heard" -ge "$expected" ] ||
    fail "sound came $((expected - heard)) bytes early in the capture"
length=$((captured - heard))
rendered=$(($(stat -c %s "$WORK/render.raw") - expected))
[ "$rendered" -ge "$length" ] || length=$rendered
echo "captured $captured bytes; sound from byte $heard (render: $expected); comparing $length bytes"
# All but 2 s of the play at least (88200 bytes a second).
least=$(((PLAY_SECONDS - 2) * 88200))
[ "$length" -ge "$least" ] || fail "only $length bytes of sound were captured"
# The device may write a period of silence between its stop and its release:
# a difference is accepted only where the capture is silent to its end.
if ! diff=$(cmp -n "$length" -i "$heard:$expected" "$WORK/capture.raw" "$WORK/render.raw"); then
    at=$(sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p' <<<"$diff")
    [ -n "$at" ] || fail "cmp failed: $diff"
    tail=$(tail -c +$((heard + at)) "$WORK/capture.raw" | LC_ALL=C tr -d '\200' | wc -c)
    [ "$tail" -eq 0 ] || fail "the captured stream differs from the render $((at - 1)) bytes into \
the sound, in chunk $(((expected + at - 1) / 1764)) of the render"
    echo "the capture ends with $((length - at + 1)) bytes of silence after the stop"
    length=$((at - 1))
    [ "$length" -ge "$least" ] || fail "only $length bytes of sound were captured"
fi
echo "the captured stream equals the render for $length bytes ($((length / 1764)) chunks)"
