#!/usr/bin/env bash
# cmake/wine-run.sh, the Windows build's test launcher, with a stand-in for
# wine that follows a plan: one line per start, "STATUS [out|err TEXT]". Only
# a failure that wrote nothing is started again, once, and wine killed by
# SIGSEGV (status 139) up to three starts in all; every start's output
# reaches the caller unchanged, as it comes.
set -euo pipefail
launcher=${1:?usage: $0 path/to/wine-run.sh}
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The stand-in: takes the next line of the plan, counts the start, and
# writes its text (bytes given as printf escapes) where the line says; it
# keeps the arguments it was given.
mkdir "$work/bin"
cat >"$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
n=$(($(cat "$PLAN.starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$PLAN.starts"
echo "$*" >>"$PLAN.args"
read -r status where text < <(sed -n "${n}p" "$PLAN")
case "$where" in
out) printf "$text" ;;
err) printf "$text" >&2 ;;
esac
exit "$status"
STANDIN
chmod +x "$work/bin/wine"

failures=0
# check NAME PLAN STATUS STARTS STDOUT RETRY_SAID: runs the launcher on a
# plan (lines separated by ';') and compares the result.
check() {
    local name=$1 plan=$2 want_status=$3 want_starts=$4 want_out=$5 want_retry=$6
    export PLAN="$work/$name.plan"
    tr ';' '\n' <<<"$plan" >"$PLAN"
    local status=0
    PATH="$work/bin:$PATH" "$launcher" test.exe --arg >"$work/$name.out" 2>"$work/$name.err" || status=$?
    local starts retry=no
    starts=$(cat "$PLAN.starts")
    # Every start gets the program and its arguments as given.
    if [ "$(sort -u "$PLAN.args")" != "test.exe --arg" ]; then
        echo "FAIL: $name: wine was given: $(sort -u "$PLAN.args")" >&2
        failures=$((failures + 1))
    fi
    ! grep -q "starting it once more" "$work/$name.err" || retry=yes
    local got_out
    got_out=$(od -An -c "$work/$name.out" | tr -s ' ')
    local want_od
    want_od=$(printf "$want_out" | od -An -c | tr -s ' ')
    if [ "$status" != "$want_status" ] || [ "$starts" != "$want_starts" ] ||
        [ "$got_out" != "$want_od" ] || [ "$retry" != "$want_retry" ]; then
        echo "FAIL: $name: status $status (want $want_status), starts $starts (want $want_starts)," \
            "retry said: $retry (want $want_retry), stdout [$got_out] (want [$want_od])" >&2
        echo "--- stderr" >&2
        cat "$work/$name.err" >&2
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

#     name                 plan (one start a line)          status starts stdout       retry
check silent_then_passes  "1;0 out passed\\0\\377\\n"        0      2      'passed\0\377\n' yes
check silent_twice        "1;4"                              4      2      ''           yes
check fails_with_stdout   "3 out [  FAILED  ] x;0"           3      1      '[  FAILED  ] x' no
check fails_with_stderr   "1 err error: bad input;0"         1      1      ''           no
check passes_silently     "0;1"                              0      1      ''           no
check passes_with_output  "0 out [  PASSED  ];1"             0      1      '[  PASSED  ]' no
check wine_crash_retried  "139 out [  PASSED  ]\\n;0 out ok"  0      2      '[  PASSED  ]\nok' yes
check wine_crash_twice    "139 out a;139 out b;0 out c"      0      3      'abc'        yes
check wine_crash_thrice   "139 out a;139;139 out c;0"        139    3      'ac'         yes
check program_faulted     "5 err page fault;0"               5      1      ''           no

[ "$failures" -eq 0 ] || exit 1
