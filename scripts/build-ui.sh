#!/usr/bin/env bash
# Builds the UI into ui/dist, installing its packages from the lock file when
# they are missing or older than the lock. Touches the stamp given as $1.
set -euo pipefail
cd "$(dirname "$0")/../ui"
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
npx vite build --logLevel warn
touch "$1"
