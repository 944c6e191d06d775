#!/usr/bin/env bash
# Installs what is missing, builds and starts Tesmora; arguments go to the program
# (./run.sh mcp, ./run.sh --version, ./run.sh import notes.enex).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DTESMORA_TESTS=OFF
exec "$root/build/release/src/main/tesmora" "$@"
