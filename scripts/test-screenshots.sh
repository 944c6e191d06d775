#!/usr/bin/env bash
# test-screenshots.sh OUT_DIR [BUILD_DIR]: PNG pictures of the window in the states the GUI tests
# build (the editor's AI corner, its inline blocks and banners, the notes screen with a note open, the
# photo viewer and the drawing view, the timeline and the photo grid, the settings, every screen of
# the tour), for a person to compare with the intended sizes and palette. They are no part of the
# suite (./test.sh): a picture is looked at, not checked. BUILD_DIR is a build with the tests
# (build/test by default); nothing is sent anywhere and the user's own data folder is never opened.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: test-screenshots.sh OUT_DIR [BUILD_DIR]}"
build="${2:-$root/build/test}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
export QT_QPA_PLATFORM=offscreen TESMORA_NO_LINK=1 TESMORA_SCREENSHOTS="$out"
for binary in ui_ai_panel/test_ui_ai_panel ui_inline/test_ui_inline ui_notes/test_ui_notes \
    ui_photos/test_ui_photos ui_timeline/test_ui_timeline ui_settings/test_ui_settings; do
    "$build/tests/$binary" --gtest_also_run_disabled_tests \
        --gtest_filter='*Screenshots*:*ScreenTour*' --gtest_brief=1
done
ls "$out"/*.png
