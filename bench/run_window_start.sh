#!/usr/bin/env bash
# Window start of quillet beside a bare Qt widget program under a virtual X server (no window
# manager), in alternating pairs: bench/run_window_start.sh WINDOW_START BARE_WINDOW QUILLET
# Environment: RUNS (pairs, default 11); LINGER (milliseconds each program runs on after its window
# is mapped, default 0; with QUILLET_START_PROFILE=1 quillet then writes its start marks). Both programs get one private HOME, XDG folders and
# temporary folder for the whole run, as a user's second and later starts would find them.
set -euo pipefail
tool=$(realpath "$1")
bare=$(realpath "$2")
quillet=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  XDG_STATE_HOME=$work/home/.local/state XDG_DATA_HOME=$work/home/.local/share \
  XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# A session bus of its own (the key store's Secret Service lives there on a desktop).
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$tool" --runs "${RUNS:-11}" --linger "${LINGER:-0}" "$quillet" "$bare"
