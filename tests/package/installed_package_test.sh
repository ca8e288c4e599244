#!/usr/bin/env bash
# The Debian package made by cpack, unpacked into a throwaway root (dpkg -x) and used from there:
# its dependencies come from the programs' shared libraries; nothing of the Windows packages is in
# it; the desktop entry, icon, AppStream data, manual pages and completion are in place and valid;
# the desktop entry's Exec and Icon lead to installed files. Then, in a private mount namespace
# where the source and build folders are hidden, both programs run from the root with a home of
# their own: --version, the CLI's built-in skin, the log in the user's state folder, and the window
# on a virtual X server (class, icon, close button) and on a headless Wayland compositor (weston).
#
# Nothing it starts outlives it: the part in the mount namespace runs as PID 1 of a PID namespace
# of its own, so that when it ends (done, failed, or killed because the test is stopped) the
# kernel ends every process left in it; inside, each program is ended and waited for.
#
# Usage: installed_package_test.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION DESKTOP_ID
set -euo pipefail

build_dir=$1 source_dir=$2 work=$3 version=$4 id=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
check() { echo "ok: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  echo "needs root for the private mount namespace (unshare --mount)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/package"

# --- The package ---------------------------------------------------------------------------------
cpack -G DEB -B "$work/package" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/package/quillet_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no quillet_${version}_*.deb in $work/package"
check "package $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6widgets6 libqt6svg6 libcurl4 zlib1g libc6; do
  grep -Eq "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" ||
    fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
check "Depends computed from the shared libraries: $depends"

root=$work/root
dpkg -x "$deb" "$root"

# Nothing of the Windows packages: no Windows program or DLL (by name or by its "MZ" start), no
# icon file or installer script.
windows_files=$(cd "$root" && find . -type f \( -iname '*.exe' -o -iname '*.dll' -o -iname '*.ico' \
  -o -iname '*.nsi' -o -iname '*.nsh' \))
[ -z "$windows_files" ] || fail "Windows files in the package: $windows_files"
while IFS= read -r -d '' file; do
  ! cmp -s -n 2 "$file" <(printf MZ) || fail "a Windows program in the package: ${file#"$root"}"
done < <(find "$root" -type f -print0)
check "no Windows program, DLL, icon file or installer script"

# --- Installed files -----------------------------------------------------------------------------
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
for file in "$root/usr/bin/quillet" "$root/usr/bin/quillet-cli" "$desktop" "$metainfo" \
  "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "$root/usr/share/man/man1/quillet.1" "$root/usr/share/man/man1/quillet-cli.1" \
  "$root/usr/share/bash-completion/completions/quillet-cli" \
  "$root/usr/share/zsh/vendor-completions/_quillet-cli"; do
  [ -s "$file" ] || fail "missing or empty: ${file#"$root"}"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  dimensions=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$png")
  [ "$dimensions" = "${size}x${size}" ] || fail "$png is $dimensions, not ${size}x${size}"
done
check "icon: scalable and 16 to 256 pixels"

# Both programs open libcurl on their first HTTP call, do without Qt Network and carry the one
# Crypto++ cipher they use: none of these libraries is loaded at exec (the start of both programs
# depends on it).
for program in quillet quillet-cli; do
  needed=$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || fail "readelf lists no libraries for $program"
  late=$(grep -E '^(libcurl|libQt6Network|libcrypto\+\+)' <<<"$needed" || true)
  [ -z "$late" ] || fail "$program loads at exec what it should open later: $late"
done
check "neither program loads libcurl, Qt Network or Crypto++ at exec"

output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $output"
grep -Eiq 'error|warning' <<<"$output" && fail "desktop-file-validate: $output"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "appstreamcli validate --no-net"; }
check "desktop-file-validate and appstreamcli validate --no-net"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
exec_program=$(entry Exec | awk '{print $1}')
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is no installed program"
[ "$(entry Icon)" = "$id" ] || fail "Icon is not $id"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] ||
  fail "Icon=$(entry Icon) has no installed picture"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream launchable is not $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"
wm_class=$(entry StartupWMClass)
[ -n "$wm_class" ] || fail "no StartupWMClass"
check "Exec=$exec_program, Icon=$(entry Icon) and the launchable lead to installed files"

for page in quillet quillet-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  grep -q "quillet $version" "$root/usr/share/man/man1/$page.1" || fail "man $page lacks $version"
done
# Every command of the help is an entry of the manual page, and every switch is named there.
man_covers() {
  local page=$1 program=$2 rendered help
  rendered=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/$page.1" 2>/dev/null | sed "s/.\x08//g")
  help=$("$root/usr/bin/$program" --help)
  while read -r command; do
    [ -z "$command" ] || grep -Eq "^       $command( |$)" <<<"$rendered" ||
      fail "man $page has no entry for '$command'"
  done < <(sed -n '/^Commands:/,/^$/p' <<<"$help" |
    sed -n 's/^  \([a-z]\+\)\( [a-z]\+\)\?\( .*\)\?$/\1\2/p' | sort -u)
  while read -r switch; do
    grep -q -- "$switch" <<<"$rendered" || fail "man $page does not name $switch"
  done < <(sed -n '/^Switches:/,/^$/p' <<<"$help" | grep -o -- '^  --[a-z-]*')
}
man_covers quillet quillet
man_covers quillet-cli quillet-cli
check "manual pages render without warnings and name every command and switch"

# The bash completion offers exactly the commands quillet-cli's help lists, and the presets. Both
# completions ask the quillet-cli they complete for its help, found on the PATH.
export PATH="$root/usr/bin:$PATH"
help_commands=$("$root/usr/bin/quillet-cli" --help | sed -n '/^Commands:/,/^$/p' |
  sed -n 's/^  \([a-z]\+\).*/\1/p' | sort -u | tr '\n' ' ')
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quillet_cli
           printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/quillet-cli" "$@"
}
completed=$(complete_words quillet-cli "" | sort -u | tr '\n' ' ')
[ "$completed" = "$help_commands" ] || fail "completion offers '$completed', help lists '$help_commands'"
for group in saves config; do
  verbs=$("$root/usr/bin/quillet-cli" --help | sed -n "s/^  $group \([a-z]\+\).*/\1/p" | sort -u | tr '\n' ' ')
  offered=$(complete_words quillet-cli "$group" "" | sort -u | tr '\n' ' ')
  [ "$offered" = "$verbs" ] || fail "completion of $group offers '$offered', help lists '$verbs'"
done
presets=$(complete_words quillet-cli config push --preset "" | tr '\n' ' ')
[ "$presets" = "normal casual hard " ] || fail "preset completion: '$presets'"
# Read whole before grep: grep -q ends at the first match, and under pipefail the writer's SIGPIPE
# would fail the line.
offered=$(complete_words quillet-cli config push --c)
grep -qx -- --custom <<<"$offered" || fail "bash: no --custom for config push"
# The zsh completion, with completion-system stand-ins that print what it offers.
zsh_offers() {
  zsh -f -c '
    _describe() { local a; for a in ${(P)${@[-1]}}; do print -r -- "${a%%:*}"; done }
    compadd() { [[ $1 == -- ]] && shift; print -rl -- "$@" }
    _files() { print -r -- "(files $*)" }
    source "$1" >/dev/null 2>&1
    shift; words=("$@"); CURRENT=$#; PREFIX=${words[CURRENT]}; _quillet-cli' \
    _ "$root/usr/share/zsh/vendor-completions/_quillet-cli" "$@"
}
zsh -n "$root/usr/share/zsh/vendor-completions/_quillet-cli" || fail "zsh completion syntax"
offered=$(zsh_offers quillet-cli "" | sort -u | tr '\n' ' ')
[ "$offered" = "$help_commands" ] || fail "zsh completion offers '$offered', help lists '$help_commands'"
for group in saves config; do
  verbs=$("$root/usr/bin/quillet-cli" --help | sed -n "s/^  $group \([a-z]\+\).*/\1/p" | sort -u | tr '\n' ' ')
  offered=$(zsh_offers quillet-cli "$group" "" | sort -u | tr '\n' ' ')
  [ "$offered" = "$verbs" ] || fail "zsh completion of $group offers '$offered', help lists '$verbs'"
done
presets=$(zsh_offers quillet-cli config push --preset "" | tr '\n' ' ')
[ "$presets" = "normal casual hard " ] || fail "zsh preset completion: '$presets'"
[ "$(zsh_offers quillet-cli saves upload "")" = "(files -/)" ] || fail "zsh: no folders for saves upload"
offered=$(zsh_offers quillet-cli config push --)
grep -qx -- --custom <<<"$offered" || fail "zsh: no --custom for config push"
check "bash and zsh completion offer the commands, verbs and presets the help lists"

# --- The programs from the root, without the source and build folders --------------------------
cat >"$work/in_namespace.sh" <<'INNER'
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3 version=$4 wm_class=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
check() { echo "ok: $*"; }
# Everything the programs may use lives on a private tmpfs; then the source and build folders
# (with the package and the unpacked root in them) are hidden. This script is PID 1 of its own
# PID namespace: whatever is left when it ends is ended by the kernel; still, every background
# job is ended and waited for here first.
end_jobs() {
  local pids
  pids=$(jobs -p)
  [ -z "$pids" ] && return 0
  kill $pids 2>/dev/null || true
  wait $pids 2>/dev/null || true
}
trap end_jobs EXIT
mount -t tmpfs quillet-test /srv
cp -a "$work/root" /srv/root
mount -t tmpfs hidden "$source_dir"
case "$build_dir/" in "$source_dir"/*) ;; *) mount -t tmpfs hidden "$build_dir" ;; esac
[ -z "$(ls -A "$source_dir")" ] || fail "the source folder is still visible"

home=/srv/home
mkdir -p "$home/home" "$home/config" "$home/state" "$home/cache" "$home/data" "$home/runtime" "$home/tmp"
chmod 700 "$home/runtime"
run() {
  env -i QUILLET_TEST_RUN="${QUILLET_TEST_RUN:-}" PATH=/srv/root/usr/bin:/usr/bin:/bin \
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" \
    XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp" LANG=C.UTF-8 "$@"
}
# Waits up to 30 s for a command to succeed.
wait_for() {
  local i
  for i in $(seq 1 300); do "$@" && return 0; sleep 0.1; done
  return 1
}

[ "$(run quillet --version)" = "quillet $version" ] || fail "quillet --version: $(run quillet --version)"
[ "$(run quillet-cli --version)" = "quillet-cli (quillet) $version" ] || fail "quillet-cli --version"
check "both programs print their version from the root"

# The CLI reads the settings catalogue and presets from its built-in skin.
shown=$(run quillet-cli config show) || fail "quillet-cli config show"
grep -q "ExpRate" <<<"$shown" || fail "config show printed no settings: $shown"
logs=$(ls "$home/state/quillet/"*.log 2>/dev/null || true)
[ -n "$logs" ] || fail "no log in the state folder"
grep -q "Installed program; logging to $home/state/quillet/" $logs || fail "log: $(cat $logs)"
[ -z "$(find /srv/root -name '*.log')" ] || fail "a log was written beside the installed program"
check "quillet-cli finds its skin and logs to the state folder: $(basename -a $logs | tr '\n' ' ')"

# The window on a virtual X server: its class is the desktop entry's StartupWMClass, it carries
# the icon, and its close button ends it with 0.
cat >"$home/x11.sh" <<'X11'
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
wm_class=$1
quillet & pid=$!
# The window ends with this script, also when a check below fails.
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
window=
for _ in $(seq 1 300); do
  window=$(xdotool search --name '^MainWindow$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no MainWindow window"
class=$(xprop -id "$window" WM_CLASS)
[ "$class" = "WM_CLASS(STRING) = \"quillet\", \"$wm_class\"" ] || fail "$class"
icons=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
for size in 16 32 48 128; do
  grep -q "Icon ($size x $size)" <<<"$icons" || fail "window icon lacks $size pixels: $icons"
done
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "596x700" ] || fail "geometry $geometry"
# The close button sits at 548,20 (28 x 28) in the window. On a busy machine the window may be
# found before it is mapped and takes input: the click waits for that, and is tried again if it
# came too early.
for _ in $(seq 1 300); do
  state=$(xwininfo -id "$window" 2>/dev/null) || true
  grep -q 'Map State: IsViewable' <<<"$state" && break
  sleep 0.1
done
for _ in 1 2 3; do
  xdotool mousemove --window "$window" 562 34 click 1
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null || break
done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; fail "the close button did not end the program"; fi
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the window program ended with $status"
echo "ok: X11 window class $class, icons $icons, closed by its button"
X11
run env XAUTHORITY="$home/tmp/Xauthority" xvfb-run -a -f "$home/tmp/Xauthority" \
  -s "-screen 0 1280x900x24 -noreset" bash "$home/x11.sh" "$wm_class" || fail "the window under X11"
grep -q "Installed program; logging to $home/state/quillet/uitool.log" \
  "$home/state/quillet/uitool.log" || fail "the window did not log to the state folder"
grep -Eq "skin archive is unreadable|could not be built" "$home/state/quillet/uitool.log" &&
  fail "the window could not use its skin: $(cat "$home/state/quillet/uitool.log")"
[ -z "$(find /srv/root -name '*.log')" ] || fail "a log was written beside the installed program"
check "the window logs to the state folder"

# The window on a headless Wayland compositor, with no X display at all: it shows (its
# single-instance socket appears once the window is shown), and a second start wakes it.
run weston --backend=headless-backend.so --socket=quillet-wayland --idle-time=0 \
  >"$home/weston.log" 2>&1 & weston=$!
wait_for test -S "$home/runtime/quillet-wayland" || fail "weston did not start: $(cat "$home/weston.log")"
run env WAYLAND_DISPLAY=quillet-wayland QT_QPA_PLATFORM=wayland quillet >"$home/wayland.out" 2>&1 &
window=$!
if ! wait_for test -S "$home/runtime/quillet_class.sock"; then
  kill "$window" "$weston" 2>/dev/null || true
  fail "no window under Wayland: $(cat "$home/wayland.out")"
fi
kill -0 "$window" || fail "the Wayland window ended: $(cat "$home/wayland.out")"
second=0
run env WAYLAND_DISPLAY=quillet-wayland QT_QPA_PLATFORM=wayland timeout 60 quillet || second=$?
kill "$window" "$weston" 2>/dev/null || true
wait "$window" 2>/dev/null || true
wait "$weston" 2>/dev/null || true
[ "$second" -eq 0 ] || fail "the second start under Wayland ended with $second"
check "the window shows under a headless Wayland compositor, and a second start wakes it"
INNER
# If this script is stopped (a time-out, also with SIGKILL), unshare is killed with it
# (--pdeathsig), the namespace's first process with unshare (--kill-child), and with that process
# every other one in the namespace.
setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
  bash "$work/in_namespace.sh" "$source_dir" "$build_dir" "$work" "$version" "$wm_class" &
namespace=$!
trap 'kill -KILL "$namespace" 2>/dev/null || true; wait "$namespace" 2>/dev/null || true' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
status=0
wait "$namespace" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the installed programs"
echo "ok: the installed package works without the source and build folders"
