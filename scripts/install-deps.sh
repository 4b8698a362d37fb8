#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping
# what is already there. Usage: scripts/install-deps.sh [--test]
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev libgtest-dev
  # sound playback in the web view (WAV)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # Chinese text and colour emoji (card icons, buttons) need these fonts
  fonts-noto-cjk fonts-noto-color-emoji
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    webkit2gtk-driver xvfb xauth dbus dbus-x11 xdotool x11-apps x11-utils
    # the notification service and session manager stand-ins (tests/e2e/tools)
    python3-gi gir1.2-glib-2.0
    # the package check: building the .deb and its validators
    dpkg-dev lintian desktop-file-utils appstream
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "Node.js 20 or newer is needed to build the UI (found $(node --version))." >&2
  exit 1
fi

cd "$(dirname "$0")/../ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
