#!/usr/bin/env bash
# Stages the folder that both Windows packages hold: the programs, and beside them what
# mingw-deploy.sh finds by walking their imports (the Qt DLLs, the gcc runtime, libcurl, QtKeychain)
# with the Qt plug-ins the window needs, everything stripped of its symbols. Then writes the NSIS
# include that lets the uninstaller delete exactly these files and folders.
#
#   stage.sh DEPLOY STRIP STAGING REMOVE_LIST PLUGINS PROGRAM.exe...
#
# DEPLOY is the prefix's mingw-deploy.sh, STRIP the mingw-w64 strip, PLUGINS "none" (a program of
# QtCore alone) or "default" (the Qt plug-ins of mingw-deploy.sh's own list, for the window).
set -euo pipefail

deploy=$1 strip=$2 staging=$3 remove_list=$4 plugins=$5
shift 5

rm -rf "$staging"
mkdir -p "$staging"
case $plugins in
  default) unset QT_PLUGINS ;;
  none) export QT_PLUGINS= ;;
  *) echo "stage.sh: PLUGINS is none or default, not $plugins" >&2; exit 2 ;;
esac
"$deploy" -d "$staging" "$@" >"$staging.deploy.log"
find "$staging" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec "$strip" --strip-unneeded {} +

windows_name() { local relative=${1#./}; echo "${relative//\//\\}"; }
{
  echo "; Made by packaging/windows/stage.sh: every file and folder of the staged program folder."
  echo "!macro QUILLET_REMOVE_PROGRAM_FILES"
  (cd "$staging" && find . -type f | LC_ALL=C sort) | while IFS= read -r file; do
    echo "  Delete \"\$INSTDIR\\$(windows_name "$file")\""
  done
  (cd "$staging" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while IFS= read -r folder; do
    echo "  RMDir \"\$INSTDIR\\$(windows_name "$folder")\""
  done
  echo "!macroend"
} >"$remove_list.new"
mv "$remove_list.new" "$remove_list"
