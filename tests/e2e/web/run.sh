#!/usr/bin/env bash
# Runs one check of web_test.js against the browser build: serves a copy of
# build/web-dist on 127.0.0.1 (on a free port) and drives headless Chromium
# there.
#
#   tests/e2e/web/run.sh CHECK
#
# DIST (default build/web-dist), SIM and REFERENCE come from the
# environment; the defaults are the release build's tools and the Linux
# build's attract picture in docs/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
check=${1:?usage: run.sh CHECK}
export DIST=${DIST:-$root/build/web-dist}
export SIM=${SIM:-$root/build/release/tools/sim/derivar-sim}
export REFERENCE=${REFERENCE:-$root/docs/attract-screen.png}
[ -f "$DIST/index.html" ] || { echo "no browser build in $DIST (scripts/build-web)"; exit 77; }
command -v node >/dev/null || { echo "no node to drive the browser"; exit 77; }

WORK=$(mktemp -d)
export WORK
site="$WORK/site"
mkdir -p "$site"
cp -r "$DIST"/. "$site/"
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$WORK/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null && break
  sleep 0.1
done
export BASE_URL="http://127.0.0.1:$port"
node "$here/web_test.js" "$check"
