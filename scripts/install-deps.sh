#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping
# what is already there. Usage: scripts/install-deps.sh [--test]
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev libgtest-dev
  # the tray indicator (StatusNotifierItem)
  libayatana-appindicator3-dev
  # sync: WebDAV through libsoup 3 (TLS from glib-networking), its listings
  # read with libxml2, passwords in the keyring through libsecret
  libsoup-3.0-dev glib-networking libxml2-dev libsecret-1-dev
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
    # sync: a real WebDAV server (Apache httpd with mod_dav_fs, htpasswd) and
    # a keyring daemon on the test bus, asked with secret-tool
    apache2-bin apache2-utils gnome-keyring libsecret-tools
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

# The system's automatic updates may hold the package lock for minutes; wait
# for it instead of failing. apt-get waits for the dpkg lock itself (and says
# so); the package-list lock of "apt-get update" it does not wait for, so that
# step is tried again while its only complaint is the lock.
lock_wait_seconds=600
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get \
    -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@"
}
update_package_lists() {
  local errors deadline=$((SECONDS + lock_wait_seconds)) told=""
  errors=$(mktemp)
  until apt_get update -q 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$told" ]; then
      echo "Waiting for the package lock (another package manager is running; up to $((lock_wait_seconds / 60)) minutes)..."
      told=yes
    fi
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  echo "(If another package manager holds the package lock, this waits for it.)"
  update_package_lists
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
node_minor=$(node -p 'process.versions.node.split(".")[1]')
if [ "$node_major" -lt 20 ] || { [ "$node_major" -eq 20 ] && [ "$node_minor" -lt 19 ]; }; then
  echo "Node.js 20.19 or newer is needed to build the UI (found $(node --version))." >&2
  exit 1
fi

cd "$(dirname "$0")/../ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
