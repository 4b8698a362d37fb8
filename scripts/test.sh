#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: host unit
# tests (CTest), UI type check and unit tests (vue-tsc, Vitest), and the
# end-to-end tests that drive the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVESK_AUTOMATION=ON
cmake --build build -j "$(nproc)"

echo "== host unit tests"
ctest --test-dir build --output-on-failure

echo "== package (.deb, validators, installed --help)"
scripts/test-package.sh build

echo "== UI type check and unit tests"
(cd ui && npx vue-tsc --noEmit -p tsconfig.json && npx vitest run)

echo "== end-to-end tests (real window, Xvfb)"
# Our own auth file: xvfb-run's temporary folder can fail to clean up when a
# test's processes still hold it, which would turn a pass into exit 5.
xauth_dir=$(mktemp -d)
trap 'rm -rf "$xauth_dir"' EXIT
dbus-run-session -- xvfb-run -a -f "$xauth_dir/Xauthority" -s "-screen 0 1920x1080x24" \
  node --test --test-concurrency=1 tests/e2e/
