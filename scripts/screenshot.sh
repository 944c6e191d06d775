#!/usr/bin/env bash
# screenshot.sh OUT_DIR [TESMORA_BINARY]: PNG pictures of the window drawn offscreen, wide (1320 x 840)
# and narrow (600 x 800), over a fresh data folder (the welcome note), or over a copy of SOURCE_DATA
# when that variable names a data folder. Extra start-up variables (TESMORA_VIEW, TESMORA_OPEN, ...)
# pass through. Nothing is sent anywhere and the user's own data folder is never opened.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: screenshot.sh OUT_DIR [TESMORA_BINARY]}"
binary="${2:-$root/build/release/src/main/tesmora}"
mkdir -p "$out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
if [ -n "${SOURCE_DATA:-}" ]; then cp -r "$SOURCE_DATA"/. "$data"/; fi

shoot() {
    local name="$1" size="$2"
    QT_QPA_PLATFORM=offscreen TESMORA_DATA="$data" TESMORA_NO_LINK=1 TESMORA_SIZE="$size" \
        TESMORA_SCREENSHOT="$out/$name.png" "$binary"
    echo "$out/$name.png"
}
shoot wide 1320x840
shoot narrow 600x800
