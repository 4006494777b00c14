# The settings file on a real display: the start question it answers is not
# asked, a key it binds plays, and a bad line is named on stderr while the
# game starts all the same.
needs user_settings

display_start 1024x768x24
mkdir -p "$(dirname "$SETTINGS_FILE")"
printf 'fullscreen = no\nleft = A\nspeed = 3\n' >"$SETTINGS_FILE"
game_start --no-music
window_wait
! box_shown "Start FullScreen?" || fail "the settings answered the start question, yet it was asked"

key F1
sleep 0.3
picture started
for _ in 1 2 3; do
    key a 0.05
    sleep 0.05
done
sleep 0.3
picture moved
before=$(piece_left_edge started)
after=$(piece_left_edge moved)
echo "piece's left edge: $before, then $after"
[ "$after" -lt "$((before - 60))" ] || fail "A, bound to left, did not move the piece ($before -> $after)"
quit_with_f12 "the game with a settings file"
grep -q "derivar.conf:3: unknown setting 'speed'" "$WORK/game.err" ||
    fail "the bad settings line was not named on stderr"
