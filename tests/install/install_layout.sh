#!/usr/bin/env bash
# install_layout.sh BUILD_DIR: installs the build into a scratch prefix and
# checks what arrives there: the game in games/ and the four tools in bin/,
# the desktop entry and the software-centre metadata, the icon at each size,
# a compressed manual page per program, and the documents (README, song
# format, licence, changelog) and lintian's overrides; nothing else.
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

programs=(games/derivar bin/derivar-sim bin/derivar-song bin/derivar-songc bin/derivar-atlas)
sizes=(16 32 48 64 128 256)
metainfo=share/metainfo/example.derivar.game.metainfo.xml
doc=share/doc/derivar
expected=(share/applications/derivar.desktop "$metainfo" share/man/man6/derivar.6.gz
    "$doc/README.md" "$doc/song-format.md" "$doc/copyright" "$doc/changelog.Debian.gz"
    share/lintian/overrides/derivar)
for p in "${programs[@]}"; do
    expected+=("$p")
    [ "$p" = games/derivar ] || expected+=("share/man/man1/${p#bin/}.1.gz")
done
for s in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${s}x${s}/apps/derivar.png")
done

# Exactly the expected files, no more and no fewer.
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$PREFIX" && find . -type f | sed 's|^\./||' | sort) ||
    fail "the installed files differ from the list above (< expected, > installed)"

for p in "${programs[@]}"; do
    [ -x "$PREFIX/$p" ] || fail "$p is not executable"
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

# The software centres' metadata is valid as it stands (no look-ups on the
# network), and launches the desktop entry installed beside it.
if [ -f "$PREFIX/$metainfo" ]; then
    out=$(appstreamcli validate --no-net "$PREFIX/$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$PREFIX/$metainfo")
    [ -f "$PREFIX/share/applications/$launched" ] ||
        fail "the metadata launches '$launched', which is not installed"
fi

# Manual pages: groff reports every warning it has (-ww) and draws nothing (-z).
for page in "$PREFIX"/share/man/man*/*; do
    out=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff failed on $page: $out"
    [ -z "$out" ] || fail "groff warns on ${page#"$PREFIX"/}: $out"
done

# The documents the manual pages send a reader to are all installed.
for page in "$PREFIX"/share/man/man*/*; do
    for d in $(zcat "$page" | sed 's/\\-/-/g' | grep -o '/usr/share/doc/derivar/[A-Za-z0-9._-]*' | sed 's|/usr/||; s|\.*$||'); do
        [ -f "$PREFIX/$d" ] || fail "${page#"$PREFIX"/} names /usr/$d, which is not installed"
    done
done

[ "$failures" -eq 0 ] || exit 1
echo "installed ${#expected[@]} files under a scratch prefix, all well-formed"
