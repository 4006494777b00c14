#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine: the Windows build's
# CMAKE_CROSSCOMPILING_EMULATOR, so every test (and every program the build
# runs) starts through here, with the program's output passed on as it comes.
#
# Wine now and then fails to start a process at all: the program ends at once
# with a failure status having written nothing (seen twice in about 8,000
# starts). A program of this build always writes something when it fails (a
# GoogleTest program its results, a tool its error), so a failure with empty
# standard output and standard error is such a start, and only that is tried
# once more, saying so on standard error.
#
# Wine itself also crashes now and then as a process ends: the program had
# finished (a GoogleTest program had printed that every test passed) and the
# wine process was killed by SIGSEGV. Seen in two whole test runs, each time
# on the first test of the player's test program and twice in a row there,
# and never in some 500 starts of the same test alone, in parallel or under
# load. A fault in the Windows program never looks like that: Wine turns it
# into an exception, and an unhandled one ends the program with the
# exception's code (0xC0000005, status 5), not with a signal. So a wine
# process killed by SIGSEGV is started again, after a second's pause, up to
# three times in all. Any other failure stands as it is.
set -uo pipefail

[ $# -gt 0 ] || { echo "usage: $0 PROGRAM.exe [ARG...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT

# run: the program under Wine, its standard output and error passed through
# and counted into $dir/out and $dir/err; sets status.
run() {
    local out_pid err_pid
    exec {out}> >(tee "$dir/out")
    out_pid=$!
    exec {err}> >(tee "$dir/err" >&2)
    err_pid=$!
    wine "$@" >&"$out" 2>&"$err"
    status=$?
    exec {out}>&- {err}>&-
    wait "$out_pid" "$err_pid" 2>/dev/null
}

run "$@"
if [ "$status" -ne 0 ] && [ ! -s "$dir/out" ] && [ ! -s "$dir/err" ]; then
    echo "wine-run: $1 ended with status $status having written nothing (Wine did not" \
        "start it); starting it once more" >&2
    run "$@"
else
    for _ in 1 2; do
        [ "$status" -eq $((128 + 11)) ] || break
        echo "wine-run: Wine crashed (SIGSEGV) running $1; starting it once more" >&2
        sleep 1
        run "$@"
    done
fi
exit "$status"
