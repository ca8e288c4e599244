#!/usr/bin/env bash
# Starts the real window program under a virtual X server, finds its "MainWindow" window, checks its
# size, and takes a screenshot. Usage: xvfb_smoke.sh PROGRAM SCREENSHOT
set -euo pipefail
program=$1
shot=$2
work=$(mktemp -d)
pid=
# The program is ended and waited for before its folder goes, also when a check fails.
trap '[ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

"$program" &
pid=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^MainWindow$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no MainWindow window appeared"; exit 1; }
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
echo "window $window geometry $geometry"
[ "$geometry" = "596x700" ] || { echo "expected 596x700"; exit 1; }
sleep 0.5
import -window root "$shot"
echo "screenshot $shot"
