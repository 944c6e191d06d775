#!/usr/bin/env bash
# crash-run.sh [BUILD_DIR] [KILLS]: the crash test of the shared store run long, for its numbers. A
# `tesmora mcp` writing notes and appending lines is killed with SIGKILL KILLS times (default 300)
# at random moments; the test prints the kills, the acknowledged writes and the lost writes (none
# may be lost) and checks the store's integrity. BUILD_DIR is a build with the tests (build/test).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/test}"
kills="${2:-300}"
binary="$dir/tests/shared_store/test_shared_store"
[ -x "$binary" ] || { echo "no $binary: build the tests first" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen TESMORA_NO_LINK=1 TESMORA_CRASH_KILLS="$kills" \
    "$binary" --gtest_filter='Crash.EveryAcknowledgedWriteOfAKilledWriterIsKept'
