# The best scores on a real display: a game played to its end (every piece
# dropped fast until the well is full) enters the table, derivar --scores
# lists it with its replay, which derivar-sim verifies, and a corrupt table
# is named on stderr and moved aside to scores.txt.bad while the game still
# starts and plays on with an empty table.
needs user_scores

TABLE=$SCORES_FOLDER/scores.txt

display_start
game_start --windowed --no-music --seed 1234
window_wait
key F1
sleep 0.3
key_down Down
# The game's end enters its score: the table appears when it is written.
wait_for 90 test -s "$TABLE" || fail "no score table after a minute and a half of fast drops"
key_up Down
sleep 0.3
picture ended
game_running || fail "the game ended with its game"
quit_with_f12 "the game after its first game"
[ ! -s "$WORK/game.err" ] || fail "the game said something: $(cat "$WORK/game.err")"

# derivar --scores: one entry, the game's, with a replay that verifies.
game_start --scores
wait_exit 10 || fail "derivar --scores did not end"
[ "$GAME_STATUS" -eq 0 ] || fail "derivar --scores: exit status $GAME_STATUS"
tr -d '\r' <"$WORK/game.out" >"$WORK/scores.out"
cat "$WORK/scores.out"
[ "$(head -n 1 "$WORK/scores.out")" = "rank  score  date        seed        replay" ] ||
    fail "derivar --scores printed no table heading"
[ "$(wc -l <"$WORK/scores.out")" -eq 2 ] || fail "derivar --scores did not list one game"
read -r rank score date seed replay < <(sed -n 2p "$WORK/scores.out")
[ "$rank" = 1 ] && [ "$seed" = 1234 ] && [ "$date" = "$(date +%F)" ] ||
    fail "the entry is not rank 1, seed 1234, today: $rank $date $seed"
[ "$score" -gt 0 ] || fail "the entry's score is $score"
[ -f "$replay" ] || fail "the entry's replay $replay is not there"
[ "$(dirname "$replay")" = "$SCORES_FOLDER" ] || fail "the replay is not beside the table"
grep -q "^# end frame [0-9]* score $score board " "$replay" ||
    fail "the replay does not end with score $score: $(tail -n 1 "$replay" | cut -c1-40)"
run_tool sim --replay "$replay" --verify >/dev/null 2>"$WORK/sim.err" ||
    fail "the entry's replay does not verify: $(cat "$WORK/sim.err")"

# A corrupt table: named, moved aside, never written over; the game starts.
printf 'garbage\n' >"$TABLE"
game_start --windowed --no-music
window_wait
quit_with_f12 "the game with a corrupt score table"
tr -d '\r' <"$WORK/game.err" >"$WORK/corrupt.err"
grep -q "scores.txt:1: not a score table .*; moved aside to '.*scores.txt.bad', the game goes on with an empty score table$" \
    "$WORK/corrupt.err" || fail "the corrupt table was not named on stderr: $(cat "$WORK/corrupt.err")"
[ "$(cat "$TABLE.bad")" = garbage ] || fail "scores.txt.bad does not hold the corrupt table"
[ ! -e "$TABLE" ] || fail "the corrupt table is still in its place"
game_start --scores
wait_exit 10 || fail "derivar --scores did not end"
grep -q '^No scores yet' "$WORK/game.out" || fail "the table is not empty: $(cat "$WORK/game.out")"
