#!/usr/bin/env bash
# Runs a command in a desktop session as a screen reader meets the program: a session bus of its
# own, the accessibility bus started on it (Qt joins a bus that is already there), a virtual X
# display, Qt on X11 with its accessibility bridge on.
#
#   tests/a11y/session.sh COMMAND [ARGS...]
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    exec dbus-run-session -- bash "$0" --inside "$@"
fi
shift

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
[ -s "$displayfile" ] || { echo "session: Xvfb did not start" >&2; exit 1; }

dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
export DISPLAY=":$(head -n1 "$displayfile")" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
