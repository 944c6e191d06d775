#!/usr/bin/env bash
# check-tidy.sh BUILD_DIR [--all]: runs clang-tidy with the repository's .clang-tidy over the core
# modules, using BUILD_DIR's compile_commands.json; fails on any finding, and when it cannot run at
# all. With --all the window's sources are checked too, through the unity files that include them
# (the .clang-tidy header filter takes every file below src/), so Qt's headers are read once per
# unity file rather than once per source.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: check-tidy.sh BUILD_DIR" >&2; exit 2; }
build="$(cd "$1" && pwd)"
if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-tidy: $build/compile_commands.json is missing (configure with CMAKE_EXPORT_COMPILE_COMMANDS)" >&2
    exit 1
fi
for tool in run-clang-tidy-19 clang-tidy-19; do
    command -v "$tool" >/dev/null || { echo "check-tidy: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
core="error|platform|analysis|records|image|secrets|store|remember|sync|mcp|import|main"
files="^$root/src/($core)/.*\.cpp$"
if [ "${2:-}" = "--all" ]; then
    # The window's sources are in the database only when it is not a unity build; either way each
    # is checked once.
    files="^($root/src/($core)/.*\.cpp|$build/src/ui/CMakeFiles/tesmora_ui\.dir/Unity/.*\.cxx|$root/src/ui/.*\.cpp)$"
    if grep -q 'tesmora_ui.dir/Unity/' "$build/compile_commands.json"; then
        files="^($root/src/($core)/.*\.cpp|$build/src/ui/CMakeFiles/tesmora_ui\.dir/Unity/.*\.cxx)$"
    fi
fi
# The build's flags are GCC's: clang does not know some of its warning options, and warns about the
# standard library's own use of what C++23 deprecates.
status=0
run-clang-tidy-19 -p "$build" -j "${TESMORA_TIDY_JOBS:-$(nproc)}" -quiet -clang-tidy-binary clang-tidy-19 \
    -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-deprecated-declarations \
    "$files" >"$build/tidy.log" 2>&1 || status=$?
if grep -q -E 'error:|warning:' "$build/tidy.log"; then
    grep -E -A3 'error:|warning:' "$build/tidy.log" >&2
    echo "clang-tidy found the above (full output: $build/tidy.log)" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    tail -n 20 "$build/tidy.log" >&2
    echo "clang-tidy did not run through (exit $status; full output: $build/tidy.log)" >&2
    exit 1
fi
