#!/usr/bin/env bash
# Runs a command in a desktop session as a screen reader meets the program: a virtual X display,
# a runtime folder and a session bus of its own, the accessibility bus started on it (Qt joins a
# bus that is already there) and answering, Qt on X11 with its accessibility bridge on. Sessions
# side by side share nothing (the accessibility bus's socket lives in the runtime folder).
#
#   tests/a11y/session.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    displayfile="$runtime/display"
    Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
    for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
    [ -s "$displayfile" ] || { echo "session: Xvfb did not start" >&2; exit 1; }
    # The bus daemon and what it starts inherit these.
    export XDG_RUNTIME_DIR="$runtime" DISPLAY=":$(head -n1 "$displayfile")"
    dbus-run-session -- bash "$0" --inside "$@"
    exit $?
fi
shift

# The accessibility bus, started and then asked until it answers: a client that meets a bus still
# starting gives up at once.
address=$(dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus org.a11y.Bus.GetAddress)
address=$(echo $address)
ready=
for _ in $(seq 200); do
    if dbus-send --bus="$address" --dest=org.a11y.atspi.Registry --print-reply /org/a11y/atspi/registry \
        org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.05
done
[ -n "$ready" ] || { echo "session: the accessibility bus did not answer" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
