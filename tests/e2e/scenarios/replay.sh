# A session recorded in the real window replays the same everywhere. xdotool
# plays about a minute with a few hundred random presses (moves, turns, fast
# drops held long enough to lose games, F1 to start the next) under
# derivar --record; derivar-sim --replay --verify must end in the recorded
# state, and derivar --replay in the window must end at the same frame with
# the same score. A first short run checks that --seed reaches the file.
#
# The presses come from bash's RANDOM with a fixed seed, so a failure can be
# run again with the same keys (their timing, and so the game, will differ).

RANDOM=20261212
PLAY_MS=60000

# The "at frame N, score S" of a line "derivar: ... at frame N, score S...".
where_it_ended() {
    grep -o "^derivar: $1 at frame [0-9]*, score [0-9]*" "$2" | sed 's/.* at //'
}

display_start

# --seed: the recording says so, and a session of a few frames verifies.
game_start --windowed --no-music --seed 4242 --record "$WORK/seeded.replay"
window_wait
key F1
sleep 0.3
key F12 0.02
wait_exit 10 || fail "F12 did not end the seeded game"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after the seeded game"
[ "$(sed -n 2p "$WORK/seeded.replay")" = "# seed 4242" ] ||
    fail "--seed 4242 is not in the recording: $(sed -n 2p "$WORK/seeded.replay")"
run_tool sim --replay "$WORK/seeded.replay" --verify >/dev/null || fail "the seeded session does not verify"

# The recorded session, seeded from the clock.
clock_before=$(date +%s)
game_start --windowed --no-music --record "$WORK/game.replay"
window_wait
key F1
keys=(Left Right Left Right Up Up Down Down Down Down F1)
presses=1
deadline=$(($(now_ms) + PLAY_MS))
while [ "$(now_ms)" -lt "$deadline" ]; do
    key=${keys[RANDOM % ${#keys[@]}]}
    if [ "$key" = Down ]; then
        hold=0.$((3 + RANDOM % 5)) # 0.3 to 0.7 s: most of a drop
    else
        hold=0.0$((2 + RANDOM % 6)) # 20 to 70 ms: one frame or a few
    fi
    key "$key" "$hold"
    presses=$((presses + 1))
    sleep 0.0$((RANDOM % 8))
done
game_running || fail "the game ended while it was being played"
key F12 0.02
wait_exit 10 || fail "F12 did not end the recorded game"
clock_after=$(date +%s)
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after the recorded game"
# The game's lines without the carriage returns a Windows build's standard
# error ends them with.
tr -d '\r' <"$WORK/game.err" >"$WORK/record.err"

recorded=$(where_it_ended "recording ended" "$WORK/record.err")
[ -n "$recorded" ] || fail "no 'recording ended' line on stderr"
echo "$presses presses; recording ended at $recorded"
end_line=$(tail -n 1 "$WORK/game.replay")
[[ "$end_line" == "# end ${recorded/, score/ score} board "* ]] ||
    fail "the end line does not say $recorded: ${end_line:0:60}"
seed=$(sed -n 's/^# seed //p' "$WORK/game.replay")
[ "$seed" -ge "$clock_before" ] && [ "$seed" -le "$clock_after" ] ||
    fail "the recorded seed $seed is not the clock's ($clock_before..$clock_after)"
[ "$(grep -c ' down$' "$WORK/game.replay")" -ge 150 ] ||
    fail "only $(grep -c ' down$' "$WORK/game.replay") key-downs were recorded"

# The simulator: the same end, and the session had lost games and restarts.
run_tool sim --replay "$WORK/game.replay" --verify >/dev/null 2>"$WORK/sim.err" ||
    fail "derivar-sim does not end as recorded: $(cat "$WORK/sim.err")"
run_tool sim --replay "$WORK/game.replay" | grep -o '"playing":[01]' | uniq >"$WORK/playing"
games=$(grep -c '"playing":1' "$WORK/playing" || true)
echo "games started: $games"
[ "$games" -ge 2 ] || fail "the session had $games game(s): no game was lost and restarted"

# The window: the replay plays by itself, ignores the keyboard and quits at
# the recording's end.
game_start --windowed --no-music --replay "$WORK/game.replay"
window_wait
for key in Left Up F1 Down Right; do
    key "$key" 0.05
    sleep 0.5
done
wait_exit $((PLAY_MS / 1000 + 30)) || fail "the replay did not end by itself"
[ "$GAME_STATUS" -eq 0 ] || fail "exit status $GAME_STATUS after the replay"
tr -d '\r' <"$WORK/game.err" >"$WORK/replay.err"
replayed=$(where_it_ended "replay ended" "$WORK/replay.err")
echo "replay ended at $replayed"
[ "$replayed" = "$recorded" ] || fail "the replay ended at '$replayed', the recording at '$recorded'"
grep -q "^derivar: replay ended at $recorded, as recorded$" "$WORK/replay.err" ||
    fail "the replay's board differs from the recording's"
