#!/usr/bin/env bash
# Times `quillet-cli saves detect` (hyperfine) over a home folder made here: three Steam roots
# (native, Flatpak, Snap), each with its own libraryfolders.vdf and a second library, a dedicated
# server install with two worlds, and the game client's Proton prefix in two libraries with a
# co-op world each (with player files and a backup/ folder, as the game leaves them).
#   bench/run_detect_bench.sh QUILLET_CLI WORK_FOLDER
set -euo pipefail
cli=$(realpath "$1")
work=$(realpath -m "$2")
runs=${RUNS:-30}
home="$work/detect-home"
rm -rf "$home"
mkdir -p "$home"

prefix_saves="steamapps/compatdata/1623730/pfx/drive_c/users/steamuser/AppData/Local/Pal/Saved/SaveGames"

# world FOLDER PLAYERS [HOST]: Level.sav, LevelMeta.sav, PLAYERS player files, three backups.
world() {
  local folder=$1 players=$2 host=${3:-}
  mkdir -p "$folder/Players"
  head -c 4096 /dev/urandom >"$folder/Level.sav"
  head -c 512 /dev/urandom >"$folder/LevelMeta.sav"
  for i in $(seq 1 "$players"); do
    head -c 2048 /dev/urandom >"$folder/Players/$(printf 'A%031d' "$i").sav"
  done
  [ -n "$host" ] && head -c 2048 /dev/urandom >"$folder/Players/00000000000000000000000000000001.sav"
  for t in 1 2 3; do
    mkdir -p "$folder/backup/world/2026.03.0$t-12.00.00"
    head -c 4096 /dev/urandom >"$folder/backup/world/2026.03.0$t-12.00.00/Level.sav"
  done
}

# root FOLDER LIBRARY: a Steam root whose libraryfolders.vdf lists itself and LIBRARY.
root() {
  local folder=$1 library=$2
  mkdir -p "$folder/steamapps" "$library/steamapps"
  printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' \
    "$folder" "$library" >"$folder/steamapps/libraryfolders.vdf"
  # Other games' manifests, as a real library has.
  for app in 220 440 570 730 1091500; do
    mkdir -p "$library/steamapps/common/game$app"
    touch "$library/steamapps/common/game$app/run"
    printf '"AppState"\n{\n\t"appid"\t\t"%s"\n\t"name"\t\t"Game %s"\n\t"installdir"\t\t"game%s"\n}\n' \
      "$app" "$app" "$app" >"$library/steamapps/appmanifest_$app.acf"
  done
}

native="$home/.local/share/Steam"
flatpak="$home/.var/app/com.valvesoftware.Steam/.local/share/Steam"
snap="$home/snap/steam/common/.local/share/Steam"
root "$native" "$home/Games/SteamLibrary"
root "$flatpak" "$home/Games/FlatpakLibrary"
root "$snap" "$home/Games/SnapLibrary"

server="$home/Games/SteamLibrary/steamapps/common/PalServer"
printf '"AppState"\n{\n\t"appid"\t\t"2394010"\n\t"name"\t\t"Palworld Dedicated Server"\n\t"installdir"\t\t"PalServer"\n}\n' \
  >"$home/Games/SteamLibrary/steamapps/appmanifest_2394010.acf"
world "$server/Pal/Saved/SaveGames/0/0A1B2C3D4E5F60718293A4B5C6D7E8F9" 8
world "$server/Pal/Saved/SaveGames/0/1A1B2C3D4E5F60718293A4B5C6D7E8F9" 3
world "$native/$prefix_saves/76561198000000001/F0E1D2C3B4A5968778695A4B3C2D1E0F" 3 host
world "$home/Games/FlatpakLibrary/$prefix_saves/76561197960265728/E0E1D2C3B4A5968778695A4B3C2D1E0F" 2 host

export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state"
"$cli" saves detect
hyperfine --warmup 3 --runs "$runs" --export-markdown "$work/detect-results.md" \
  "'$cli' --version" "'$cli' saves detect" "'$cli' --json saves detect"
