#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Idempotent: only what is missing is installed, so a second run is quick.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git ccache clang-format clang-tidy-19
    qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev
    libsqlite3-dev sqlite3
    nlohmann-json3-dev libssl-dev libcurl4-openssl-dev ca-certificates
    libcpp-httplib-dev libasio-dev libzip-dev zlib1g-dev libxml2-dev libicu-dev libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-19 libclang-rt-19-dev
    fonts-dejavu-core fonts-noto-color-emoji xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
