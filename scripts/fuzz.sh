#!/usr/bin/env bash
# fuzz.sh [SECONDS] [TARGET...]: builds the fuzz targets of fuzz/ with clang in build/fuzz and runs
# each one (all of them when none is named) for SECONDS seconds, FUZZ_JOBS targets at a time
# (default 1). With 0 seconds each target only runs over its seed corpus, once: the regression run
# of ./test.sh. New inputs go to build/fuzz/corpus/TARGET, inputs that fail to
# build/fuzz/crashes/TARGET; a failing input, once fixed, belongs in fuzz/corpus/TARGET.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build/fuzz"

"$root/scripts/build.sh" "$build" -DTESMORA_FUZZ=ON -DTESMORA_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export ROOT="$root" BUILD="$build" SECONDS_EACH="$seconds"

run_target() {
    local target="$1"
    local binary="$BUILD/fuzz/fuzz_$target"
    local seeds="$ROOT/fuzz/corpus/$target"
    if [ "$SECONDS_EACH" -eq 0 ]; then
        "$binary" -runs=0 -timeout=60 "$seeds" >"$BUILD/$target.log" 2>&1 || {
            cat "$BUILD/$target.log" >&2
            echo "fuzz $target: failed over its corpus" >&2
            return 1
        }
        return 0
    fi
    mkdir -p "$BUILD/corpus/$target" "$BUILD/crashes/$target"
    "$binary" -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$BUILD/crashes/$target/" "$BUILD/corpus/$target" "$seeds" >"$BUILD/$target.log" 2>&1 || {
        echo "fuzz $target: found a failing input, see $BUILD/$target.log" >&2
        return 1
    }
    echo "fuzz $target: $(grep -E '^stat::number_of_executed_units' "$BUILD/$target.log" | awk '{print $2}') runs" >&2
}
export -f run_target

printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-1}" -I{} bash -c 'run_target "$@"' _ {}
