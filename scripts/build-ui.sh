#!/usr/bin/env bash
# Builds the UI into ui/dist, installing its packages from the lock file when
# they are missing or older than the lock. Usage: build-ui.sh <stamp> [output folder]
set -euo pipefail
cd "$(dirname "$0")/../ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npx vite build --logLevel warn --outDir "${2:-dist}" --emptyOutDir
touch "$1"
