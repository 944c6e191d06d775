#!/usr/bin/env bash
# check-tidy.sh BUILD_DIR [--all]: runs clang-tidy with the repository's .clang-tidy over the core
# modules (everything below ui/), using BUILD_DIR's compile_commands.json; fails on any finding.
# With --all the window's modules are checked too: about three times as long, so by hand, not in
# every test run, and over a build configured with -DTESMORA_UNITY_UI=OFF (one entry per source).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
modules="error|platform|analysis|records|image|secrets|store|remember|sync|mcp|import|main"
[ "${2:-}" = "--all" ] && modules="$modules|ui"
# The build's flags are GCC's: clang does not know some of its warning options, and warns about the
# standard library's own use of what C++23 deprecates.
run-clang-tidy-19 -p "$build" -j "$(nproc)" -quiet -clang-tidy-binary clang-tidy-19 \
    -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-deprecated-declarations \
    "^$root/src/($modules)/.*\.cpp$" >"$build/tidy.log" 2>&1 || true
if grep -q -E 'error:|warning:' "$build/tidy.log"; then
    grep -E -A3 'error:|warning:' "$build/tidy.log" >&2
    echo "clang-tidy found the above (full output: $build/tidy.log)" >&2
    exit 1
fi
