#!/usr/bin/env bash
# The music as the player hears it: the real game under Xvfb with SDL's disk
# audio driver, which writes every byte the device plays to a file. After the
# initial silence (the device paused, then the ring's prefill of silence, then
# the song's own silent lead-in) the capture must equal, byte for byte, what
# derivar-song renders for the embedded song: no chunk dropped, repeated or
# reordered in about 10 s of play. The game must also quit quickly with its
# worker stopped, and report no underrun.
#
# Usage: music_capture.sh path/to/derivar path/to/derivar-close-window path/to/derivar-song
source "$(dirname "$0")/lib.sh"
SONG_TOOL=${3:?usage: $0 derivar close-window derivar-song}
PLAY_SECONDS=${PLAY_SECONDS:-10}

# first_sound FILE: offset of the first byte that is not silence (128), -1
# when there is none. (awk leaves as soon as it knows, which ends od early.)
first_sound() {
    (
        set +o pipefail
        od -An -v -tu1 -w1 "$1" | awk '$1 != 128 { print NR - 1; found = 1; exit }
                                        END { if (!found) print -1 }'
    )
}

start_x
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/capture.raw" MESA_SHADER_CACHE_DISABLE=true \
    "$GAME" >"$WORK/game.out" 2>"$WORK/game.err" &
GAME_PID=$!
answer_box "Start FullScreen?" Escape
wait_game_window
press F1
sleep "$PLAY_SECONDS"
game_running || fail "the game ended on its own"
start=$(now_ms)
press F12 0.02
wait_exit 10 || fail "F12 did not end the game"
took=$(($(now_ms) - start))
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after F12"
echo "F12 ended the game, music playing, in $took ms"
[ "$took" -lt 2000 ] || fail "quitting with music took $took ms"
! grep -q "underrun" "$WORK/game.err" || fail "the device ran dry: $(grep underrun "$WORK/game.err")"

"$SONG_TOOL" render --seconds $((PLAY_SECONDS + 5)) -o "$WORK/render.raw" ||
    fail "derivar-song could not render the embedded song"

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
# At least 8 s of the song itself (88200 bytes a second).
[ "$length" -ge $((8 * 88200)) ] || fail "only $length bytes of sound were captured"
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
    [ "$length" -ge $((8 * 88200)) ] || fail "only $length bytes of sound were captured"
fi
echo "the captured stream equals the render for $length bytes ($((length / 1764)) chunks)"
