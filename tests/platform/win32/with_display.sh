#!/usr/bin/env bash
# Runs a Windows test program under Wine on the X display in DISPLAY. Wine
# makes no windows without one, and a Wine server keeps the display its first
# windowing process found: scripts/test-windows starts one X server for the
# whole run so that every test shares it. Without DISPLAY the tests skip
# (status 77), saying so; listing them needs no display. The program starts
# through the build's launcher (cmake/wine-run.sh), as every other test does.
set -euo pipefail
launcher="$(dirname "$0")/../../../cmake/wine-run.sh"
if [ -z "${DISPLAY:-}" ]; then
  for arg in "$@"; do
    [ "$arg" != "--gtest_list_tests" ] || exec "$launcher" "$@"
  done
  echo "skipped: no X display (DISPLAY is unset); scripts/test-windows provides one" >&2
  exit 77
fi
exec "$launcher" "$@"
