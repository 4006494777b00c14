#!/usr/bin/env bash
# package_lint.sh BUILD_DIR: packs the build as the Debian package (cpack -G
# DEB, into a scratch folder) and checks it as Debian's archive would:
# lintian finds no error and no warning, nor any hardening flag missing from
# a program (those it reports only as information), and the package puts
# the game where Debian keeps games, with its licence and changelog.
set -euo pipefail

BUILD=${1:?usage: $0 BUILD_DIR}
OUT=$(mktemp -d "${TMPDIR:-/tmp}/derivar-package.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$OUT" >"$OUT/cpack.log" 2>&1 ||
    { cat "$OUT/cpack.log" >&2; exit 1; }
debs=("$OUT"/derivar_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single package" >&2; exit 1; }
deb=${debs[0]}

# Every tag, information included (-I); E: and W: lines are errors and
# warnings, I: lines the hardening checks that lintian only mentions.
# lintian's own exit status is not used: it fails on errors only.
report=$(lintian -I --tag-display-limit 0 "$deb" 2>&1) || true
bad=$(grep -E '^(E|W): |hardening-no-' <<<"$report" || true)
[ -z "$bad" ] || fail "lintian on $(basename "$deb"):"$'\n'"$bad"

section=$(dpkg-deb -f "$deb" Section)
[ "$section" = games ] || fail "section is '$section', not games"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/games/derivar ./usr/bin/derivar-sim ./usr/share/doc/derivar/copyright \
    ./usr/share/doc/derivar/changelog.Debian.gz ./usr/share/man/man6/derivar.6.gz; do
    grep -qx -- "$f" <<<"$contents" || fail "the package holds no $f"
done

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): lintian reports no error, no warning and no missing hardening"
