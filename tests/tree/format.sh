#!/usr/bin/env bash
# Every C++ file of the tree is formatted as the project's .clang-format says
# (one brace style included). Names each file that is not, with the first
# lines clang-format would change, and exits 1.
#
#   tests/tree/format.sh [SOURCE_DIR] [CLANG_FORMAT]
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
format=${2:-clang-format-15}
cd "$root"
status=0
while IFS= read -r -d '' file; do
  if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "format: $file is not formatted ($format -i $file):" >&2
    "$format" "$file" | diff "$file" - | head -n 8 >&2 || true
    status=1
  fi
done < <(git ls-files -z '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -print0 -o -name '*.h' -print0)
exit $status
