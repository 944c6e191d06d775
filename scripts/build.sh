#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds the tree into DIR with Ninja.
# With TESMORA_BUILD_TARGETS set (names separated by blanks), only those targets are built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
# ccache makes a second build of the same sources (another worktree, a clean build dir) quick.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >&2
fi
targets=()
if [ -n "${TESMORA_BUILD_TARGETS:-}" ]; then
    read -r -a names <<<"$TESMORA_BUILD_TARGETS"
    targets=(--target "${names[@]}")
fi
cmake --build "$dir" "${targets[@]}" >&2
