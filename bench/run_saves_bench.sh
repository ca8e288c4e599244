#!/usr/bin/env bash
# Packing and upload benchmark of save folders: quillet-cli against zip and curl on the same data.
#
#   bench/run_saves_bench.sh QUILLET_CLI SUPPLIER_EMULATOR [WORK_DIR]
#
# Environment: SIZE_MB (realistic folder, default 300), REAL_DATA_MB (folder shaped like the game's
# 1.0 saves, default SIZE_MB), COMPRESSIBLE_MB (compressible folder, default 100), RUNS (hyperfine
# runs, default 3), DEFLATE_RATIOS (the deflate_ratios program: when set, the real-data folder's
# Level.sav is checked against the real saves' figures). A summary goes to WORK_DIR/results.md.
set -euo pipefail

cli=$(realpath "$1")
emulator=$(realpath "$2")
work=$(realpath -m "${3:-${TMPDIR:-/tmp}/quillet-saves-bench}")
size_mb=${SIZE_MB:-300}
real_data_mb=${REAL_DATA_MB:-$size_mb}
compressible_mb=${COMPRESSIBLE_MB:-100}
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
serial=BENCH-SERIAL-0001
agent='PC/Windows/windows10.0.19045x64/10/Kestrun-PC/2.13.0/0A1B2C3D4E5F/zh_cn'

mkdir -p "$work"
results=$work/results.md
: >"$results"
say() { echo "$*" | tee -a "$results"; }

# A folder is made again when its size or the script that makes it changed (bench_emulator.py
# names its markers the same way).
maker_version=$(sha1sum "$here/make_save_folder.py" | cut -c1-8)
make_folder() {  # name size extra-args...
  local name=$1 size=$2
  shift 2
  if [ ! -f "$work/.made-$name-$size-$maker_version" ]; then
    rm -rf "${work:?}/$name" "$work"/.made-"$name"-*
    python3 "$here/make_save_folder.py" "$work/$name" --size-mb "$size" "$@"
    touch "$work/.made-$name-$size-$maker_version"
  fi
}

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
mean_s() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(r[int(sys.argv[2])]['mean'])" "$@"; }

bench_pack() {  # name
  local name=$1 folder=$work/$1
  local ours=$work/$name-quillet.zip theirs=$work/$name-zip.zip
  say ""
  say "## Packing the $name folder ($(du -sm "$folder" | cut -f1) MiB)"
  say ""
  hyperfine --runs "$runs" --warmup 1 --export-json "$work/$name-pack.json" \
    --export-markdown "$work/$name-pack.md" --prepare "rm -f '$ours' '$theirs'" \
    -n "quillet-cli saves pack" "'$cli' saves pack '$folder' -o '$ours'" \
    -n "zip -r -8" "cd '$folder' && zip -q -r -8 '$theirs' ." >/dev/null
  tee -a "$results" <"$work/$name-pack.md"
  "$cli" --json saves pack "$folder" -o "$ours" 2>/dev/null >"$work/$name-pack-outcome.json"
  (cd "$folder" && zip -q -r -8 "$theirs" .)
  # Every reader accepts the archive and gets the files back.
  unzip -tq "$ours" >/dev/null
  7z t "$ours" >/dev/null
  rm -rf "$work/extracted" && mkdir -p "$work/extracted"
  bsdtar -xf "$ours" -C "$work/extracted"
  diff -r "$folder" "$work/extracted" >/dev/null
  rm -rf "$work/extracted"
  python3 -c "import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)" "$ours"
  local a b
  a=$(stat -c %s "$ours")
  b=$(stat -c %s "$theirs")
  say ""
  say "- speed: quillet is $(python3 -c "print(f'{$(mean_s "$work/$name-pack.json" 1)/$(mean_s "$work/$name-pack.json" 0):.1f}')" ) x zip (time quillet/zip = $(python3 -c "print(f'{$(mean_s "$work/$name-pack.json" 0)/$(mean_s "$work/$name-pack.json" 1):.3f}')"))"
  say "- archive bytes: quillet $a, zip $b (quillet/zip = $(python3 -c "print(f'{$a/$b:.4f}')"))"
  say "- chunks by engine: $(python3 -c "import json,sys; o=json.load(open(sys.argv[1])); c=o['chunks']; print(f\"{o['fast_engine']} {c['fast']}, thorough zlib {c['thorough']}, stored {c['stored']}\")" "$work/$name-pack-outcome.json")"
  say "- peak RSS of saves pack: $(peak_kib "$cli" saves pack "$folder" -o "$ours") KiB"
}

# The real-data folder's Level.sav through each deflate engine, beside the game's own 1.0 saves.
check_real_data() {
  [ -n "${DEFLATE_RATIOS:-}" ] || return 0
  say ""
  say "## Deflate engines on the real-data Level.sav (output/input, one stream)"
  say ""
  say "| engine | real 1.0 Level.sav (60 MB) | real-data Level.sav | MB/s on one core |"
  say "|---|---|---|---|"
  "$DEFLATE_RATIOS" "$work/real-data/Level.sav" 12 | awk -F' [|] ' '
    BEGIN { real["zlib level 6"] = "0.9436"; real["zlib level 1"] = "0.9490"
            real["igzip level 3"] = "0.9581"; real["igzip level 2"] = "0.9638"
            real["igzip level 1"] = "0.9665"; real["zlib, Huffman coding alone"] = "0.989" }
    NR > 2 { name = substr($1, 3); print "| " name " | " (name in real ? real[name] : "") " | " $2 " | " $4 }' |
    tee -a "$results"
}

say "# Save packing and upload benchmark"
say ""
say "Archives checked with unzip -t, 7z t, bsdtar (extracted and compared) and Python's zipfile."
say ""
say "$(nproc) cores, $(awk '/MemTotal/ {print int($2/1024)" MiB"}' /proc/meminfo) memory; $(zip -v | sed -n 2p | xargs)"
make_folder realistic "$size_mb"
make_folder real-data "$real_data_mb" --real-data
make_folder compressible "$compressible_mb" --compressible
check_real_data
bench_pack realistic
bench_pack real-data
bench_pack compressible

# Upload: the emulator on loopback; the archive quillet made of the realistic folder.
state=$work/emulator-state
rm -rf "$state"
mkdir -p "$state"
coproc EMU { exec "$emulator" --serial "$serial" --state-dir "$state" --max-lifetime 3600 2>/dev/null; }
trap 'kill "$EMU_PID" 2>/dev/null || true' EXIT
read -r line <&"${EMU[0]}"
url=${line#listening }
archive=$work/realistic-quillet.zip
bytes=$(stat -c %s "$archive")
cover=${url}api/pw_supplier/v1/server/saved_game/action/cover
export QUILLET_SERIAL=$serial
# A state folder of its own, emptied before each upload: the restart an upload causes starts a
# cool-down that would refuse the next one.
export XDG_STATE_HOME=$work/upload-state
say ""
say "## Upload of the realistic save ($((bytes / 1048576)) MiB archive) to the emulator on loopback"
say ""
hyperfine --runs "$runs" --warmup 1 --export-json "$work/upload.json" \
  --export-markdown "$work/upload.md" --prepare "rm -rf '$state/uploads' '$XDG_STATE_HOME'" \
  -n "quillet-cli saves upload (pack + send)" \
  "'$cli' --api-base-url=$url --yes saves upload '$work/realistic'" \
  -n "quillet-cli saves pack (pack only)" \
  "'$cli' saves pack '$work/realistic' -o '$work/upload-pack.zip'" \
  -n "curl -F file=@archive (send only)" \
  "curl -sS -f -o /dev/null -A '$agent' -H 'Token: $serial' -H 'Client-Language: en' -H 'Product-Line: VD' -F 'file=@$archive' '$cover'" \
  >/dev/null
tee -a "$results" <"$work/upload.md"
upload=$(mean_s "$work/upload.json" 0)
pack=$(mean_s "$work/upload.json" 1)
curl_s=$(mean_s "$work/upload.json" 2)
say ""
python3 - "$bytes" "$upload" "$pack" "$curl_s" <<'PY' | tee -a "$results"
import sys
size, upload, pack, curl = int(sys.argv[1]), *map(float, sys.argv[2:])
ours = size / max(upload - pack, 1e-9) / 1048576
theirs = size / curl / 1048576
print(f"- send throughput: quillet {ours:.0f} MiB/s (upload minus pack), curl {theirs:.0f} MiB/s "
      f"(quillet/curl = {ours / theirs:.2f})")
PY
rm -rf "$XDG_STATE_HOME"
say "- peak RSS of saves upload: $(peak_kib "$cli" --api-base-url="$url" --yes saves upload "$work/realistic") KiB"
