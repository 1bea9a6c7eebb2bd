#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root. Only installs what is
# missing, so a second run on a ready machine returns at once.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config git ccache clang-format
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libssl-dev openssl ca-certificates
  libcairo2-dev libfreetype-dev libharfbuzz-dev
  libspng-dev libjpeg62-turbo-dev libwebp-dev
  libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 procps
  # The package test unpacks the plugin's zip as a player's system does, modes included.
  unzip
  # Browser tests of the pages (playwright-core drives Debian's Chromium).
  chromium
  # Only to render the plugin's images again (plugin/art/render.py).
  librsvg2-bin fonts-lato
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere than Debian (its own package ships npm); take it as present then.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The npm tools: Elgato's CLI (manifest validation, packaging), playwright-core and ws for the
# browser tests. Installed from the lock file, once.
cd "$(dirname "$0")/.."
if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.installed-lock.json
fi
