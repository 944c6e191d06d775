#!/usr/bin/env bash
# check-format.sh: fails, naming the files, when a C++ file of the tree differs from what
# clang-format makes of it with the repository's .clang-format. `check-format.sh --fix` rewrites them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
fix=0
[ "${1:-}" = "--fix" ] && fix=1
drifted=()
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then drifted+=("$file"); fi
done < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ ${#drifted[@]} -eq 0 ]; then exit 0; fi
if [ $fix -eq 1 ]; then
    clang-format -i "${drifted[@]}"
    exit 0
fi
printf 'Not formatted as .clang-format says (scripts/check-format.sh --fix rewrites them):\n' >&2
printf '  %s\n' "${drifted[@]}" >&2
exit 1
