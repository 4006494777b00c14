#!/usr/bin/env bash
# install_layout.sh BUILD_DIR: installs the build into a scratch prefix and
# checks what arrives there: the five programs in bin/, the desktop entry,
# the icon at each size, and a manual page per program; nothing else.
set -euo pipefail

BUILD=${1:?usage: $0 BUILD_DIR}
PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/derivar-install.XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

programs=(derivar derivar-sim derivar-song derivar-songc derivar-atlas)
sizes=(16 32 48 64 128 256)
expected=(share/applications/derivar.desktop share/man/man6/derivar.6)
for p in "${programs[@]}"; do
    expected+=("bin/$p")
    [ "$p" = derivar ] || expected+=("share/man/man1/$p.1")
done
for s in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${s}x${s}/apps/derivar.png")
done

# Exactly the expected files, no more and no fewer.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort) ||
    fail "the installed files differ from the list above (< expected, > installed)"

for p in "${programs[@]}"; do
    [ -x "$PREFIX/bin/$p" ] || fail "bin/$p is not executable"
done
# The tools carry their assets inside: from the install tree, away from the
# build, the embedded song is there to describe.
"$PREFIX/bin/derivar-song" info | grep -q 'DIZIVED' || fail "installed derivar-song cannot read its song"

for s in "${sizes[@]}"; do
    png=$PREFIX/share/icons/hicolor/${s}x${s}/apps/derivar.png
    [ -f "$png" ] || continue
    got=$(identify -format '%m %w %h %[opaque]' "$png" 2>&1) || true
    [ "$got" = "PNG $s $s true" ] || fail "${s}x${s} icon: identify says '$got'"
done

desktop=$PREFIX/share/applications/derivar.desktop
if [ -f "$desktop" ]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
fi

# Manual pages: groff reports every warning it has (-ww) and draws nothing (-z).
for page in "$PREFIX"/share/man/man*/*; do
    out=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $out"
    [ -z "$out" ] || fail "groff warns on ${page#"$PREFIX"/}: $out"
done

[ "$failures" -eq 0 ] || exit 1
echo "installed ${#expected[@]} files under a scratch prefix, all well-formed"
