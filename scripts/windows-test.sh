#!/usr/bin/env bash
# Builds the tests for Windows and runs every one of them under Wine (offscreen), the socket
# tests included: they talk to loopback peers through Wine's Windows Sockets.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build-windows-tests}
bash "$here/install-packages.sh" wine64 wine
bash "$here/windows-build.sh" --tests "$build"
# The Wine prefix is made once, before the tests run side by side; its server is kept running
# through them (a test that starts while the server of the one before is shutting down can fail
# at once, before it prints anything), and stopped at the end.
cache=${MIRAVEN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/miraven}
export WINEPREFIX=${WINEPREFIX:-$cache/wineprefix}
bash "$here/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
wineserver -w 2>/dev/null || true # the prefix step's server goes first
wineserver -p || true
trap 'wineserver -k 2>/dev/null || true' EXIT
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "${JOBS:-2}"
