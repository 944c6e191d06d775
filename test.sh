#!/usr/bin/env bash
# Installs what is missing, checks the layering and the format, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings are errors), runs clang-tidy over every module while it runs
# every test. Then builds the test that clicks every element of the window again, optimised and
# without the sanitizers, and runs it there too: a freed widget that the sanitizer build keeps aside
# (and Qt's own code, which is not instrumented, reads without a report) is reused at once in the
# optimised build, where it crashes. Last, every fuzz target runs over its seed corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/check-layering.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$root/build/test" -DTESMORA_SANITIZE=ON -DTESMORA_TESTS=ON -DTESMORA_WERROR=ON
# clang-tidy reads every module while the tests run; its verdict is waited for after them.
"$root/scripts/check-tidy.sh" "$root/build/test" --all >"$root/build/test/check-tidy.out" 2>&1 &
tidy=$!
export QT_QPA_PLATFORM=offscreen
(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    cd "$root/build/test"
    ctest --output-on-failure -j "$(nproc)" --timeout 300
)
if ! wait "$tidy"; then
    cat "$root/build/test/check-tidy.out" >&2
    exit 1
fi

# The click-every-element test once more, optimised and without the sanitizers: only its binary and
# the libraries it links, without debug information, each library compiled as a few large units.
# The platform tests run there too: the allocator tuning is measurable only with glibc's own
# allocator, which the sanitizers replace.
TESMORA_BUILD_TARGETS="test_ui_clicks test_platform" "$root/scripts/build.sh" "$root/build/release-clicks" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DTESMORA_TESTS=ON
(
    cd "$root/build/release-clicks"
    ctest --output-on-failure -j "$(nproc)" --timeout 300 -R '^States/ClickEveryElement\.|^HeapTuning\.'
)

"$root/scripts/fuzz.sh" 0
