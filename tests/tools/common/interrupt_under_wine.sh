#!/usr/bin/env bash
# The Windows build's tools, stopped by Ctrl+C while they write: run under
# Wine (in the prefix scripts/test-windows sets up), a long render is sent
# SIGINT, which Wine hands to the program as a console Ctrl+C event. The
# tool's console control handler must have deleted its temporary file, and
# the file it was to replace must hold its old bytes. (A Windows program run
# here has no console of its own to send Ctrl+Break on, so the tests in C++
# cannot do this from inside.)
set -uo pipefail
song=${1:?usage: $0 path/to/derivar-song.exe}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/interrupt-under-wine.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
work=$scratch/work
err=$scratch/err

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for old in no yes; do
  rm -rf "$work" && mkdir "$work"
  [ "$old" = yes ] && echo old >"$work/out.raw"
  wine "$song" render --seconds 4000 -o "Z:${work//\//\\}\\out.raw" 2>"$err" &
  pid=$!
  # Mid-write: a temporary file beside the target holds 1 MiB.
  temporary=
  for _ in $(seq 600); do
    temporary=$(find "$work" -name 'out.raw.*' -size +1M | head -n 1)
    [ -n "$temporary" ] && break
    sleep 0.1
  done
  if [ -z "$temporary" ]; then
    kill -KILL "$pid"
    wait "$pid"
    fail "over an old file: $old: no temporary file of 1 MiB within a minute: $(cat "$err")"
    continue
  fi
  kill -INT "$pid"
  wait "$pid"
  # Windows removes a file deleted while open once its last handle closes,
  # as the program ends.
  for _ in $(seq 50); do
    [ -e "$temporary" ] || break
    sleep 0.1
  done
  left=$(cd "$work" && ls -A | tr '\n' ' ')
  expected=$([ "$old" = yes ] && echo "out.raw " || echo "")
  [ "$left" = "$expected" ] || fail "over an old file: $old: the folder holds '$left', not '$expected'"
  if [ "$old" = yes ] && [ "$(cat "$work/out.raw" 2>/dev/null)" != old ]; then
    fail "the old file was changed"
  fi
done
echo "$((2 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
