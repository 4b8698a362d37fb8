#!/usr/bin/env bash
# Builds the .deb from an existing build folder, runs the validators on it
# and its metadata, unpacks it into a scratch root and runs the installed
# veskapp --help. Usage: scripts/test-package.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(vesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$build/veskapp_${version}_$(dpkg --print-architecture).deb"
test -f "$deb" || { echo "no package at $deb" >&2; exit 1; }

desktop-file-validate packaging/com.tarnel.vesk.desktop
appstreamcli validate --no-net packaging/com.tarnel.vesk.metainfo.xml
# Errors fail the check; warnings are shown. Lintian refuses to run as root
# without this flag.
lintian --fail-on error --allow-root "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for file in usr/bin/veskapp usr/share/applications/com.tarnel.vesk.desktop \
  usr/share/metainfo/com.tarnel.vesk.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/com.tarnel.vesk.svg \
  usr/share/icons/hicolor/128x128/apps/com.tarnel.vesk.png; do
  test -f "$root/$file" || { echo "the package lacks /$file" >&2; exit 1; }
done
help=$("$root/usr/bin/veskapp" --help)
grep -q -- '--background' <<<"$help" || { echo "veskapp --help said: $help" >&2; exit 1; }
echo "package ok: $deb"
