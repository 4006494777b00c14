#!/usr/bin/env bash
# The picture of imports: which folder's code includes which other folder's
# headers, checked against the layers (a folder includes only folders below
# it) and for circles. Prints one line per folder with what it includes;
# exits 1 naming every include that runs against the layers, or the circle.
#
#   tests/tree/imports.sh [SOURCE_DIR]
#
# A folder is a top-level folder of the sources, but for platform/, where
# the seam headers (platform/*.h) and each backend (platform/sdl/, ...) are
# folders of their own.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"

# What each folder may include besides itself, bottom up. tests/ and bench/
# sit on top of everything and are not checked.
declare -A allowed=(
  [base]=""
  [assets]=""
  [game]="base"
  [music]="base"
  [platform]="base"
  [platform/posix]="platform base"
  [platform/fake]="platform base"
  [platform/sdl]="platform base assets"
  [platform/win32]="platform base assets"
  [platform/web]="platform base"
  [player]="music platform base"
  [render]="game assets base"
  [app]="player render game music platform assets base"
  [tools]="game music assets base"
  [fuzz]="tools game music assets base"
)

folder_of() { # path -> folder
  case "$1" in
    platform/*/*) echo "${1%/*}" ;;
    *) echo "${1%%/*}" ;;
  esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for from in "${!allowed[@]}"; do
  [ -d "$from" ] || { echo "imports: no folder $from" >&2; exit 1; }
  if [ "$from" = platform ]; then
    files=(platform/*.h platform/*.cpp)
  else
    mapfile -t files < <(find "$from" -name '*.h' -o -name '*.cpp' -o -name '*.in')
  fi
  for file in "${files[@]}"; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
      while read -r header; do
        [ -f "$header" ] || continue # a header beside the file, or generated
        to=$(folder_of "$header")
        [ "$to" = "$from" ] || echo "$from $to $file $header"
      done
  done
done | sort -u >"$edges"

status=0
while read -r from to file header; do
  case " ${allowed[$from]} " in
    *" $to "*) ;;
    *) echo "imports: $file includes $header: $from may not include $to" >&2; status=1 ;;
  esac
done <"$edges"

# The windowing library's headers stay in its backend.
while read -r file; do
  case "$file" in
    platform/sdl/* | tests/platform/*) ;;
    *) echo "imports: $file includes SDL, which only platform/sdl/ may" >&2; status=1 ;;
  esac
done < <(grep -rl --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' . |
  sed 's|^\./||' | grep -v '^build/' || true)

# Emscripten's headers likewise stay in the browser's backend.
while read -r file; do
  case "$file" in
    platform/web/*) ;;
    *) echo "imports: $file includes Emscripten, which only platform/web/ may" >&2; status=1 ;;
  esac
done < <(grep -rl --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]emscripten' . |
  sed 's|^\./||' | grep -v -e '^build/' -e '^tests/e2e/web/node_modules/' || true)

# The folder graph, one line per folder, and tsort's verdict on circles.
awk '{ print $1, $2 }' "$edges" | sort -u | awk '
  { to[$1] = to[$1] " " $2 }
  END { for (f in to) print f " ->" to[f] }' | sort
if ! awk '{ print $1, $2 }' "$edges" | sort -u | tsort >/dev/null 2>"$edges.loop"; then
  echo "imports: the folders include each other in a circle:" >&2
  cat "$edges.loop" >&2
  status=1
fi
rm -f "$edges.loop"
exit $status
