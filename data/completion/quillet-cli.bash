# bash completion for quillet-cli: commands, their switches, preset names, folders and files. The
# commands and switches are read from the program's own --help, so they always match the program.

# The rows of the help's "Commands:" section, each joined with its continuation lines.
_quillet_cli_rows() {
  if [[ -z ${_quillet_cli_help_rows-} ]]; then
    _quillet_cli_help_rows=$("$1" --help 2>/dev/null | awk '
      /^Commands:/ { in_commands = 1; next }
      /^[^ ]/ || /^$/ { if (row != "") print row; row = ""; if (!/^Commands:/) in_commands = 0; next }
      in_commands && /^  [^ ]/ { if (row != "") print row; row = $0; next }
      in_commands { row = row " " $0 }
      END { if (row != "") print row }')
    _quillet_cli_help_switches=$("$1" --help 2>/dev/null | awk '
      /^Switches:/ { on = 1; next } /^[^ ]/ || /^$/ { on = 0 }
      on && /^  --/ { term = $1; sub(/=.*/, "=", term); print term }')
  fi
}

_quillet_cli() {
  local cur prev program
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  program=${COMP_WORDS[0]}
  _quillet_cli_rows "$program"

  # The command words typed so far (switches and their values left out).
  local words=() i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      =) ((i++)) ;; # bash splits "--config=FILE" into three words
      *) words+=("${COMP_WORDS[i]}") ;;
    esac
  done

  if [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --config && $prev == = ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
  fi
  [[ $cur == = ]] && return
  case $prev in
    --preset)
      local presets
      presets=$(grep -o -- '--preset [a-z|]*' <<<"$_quillet_cli_help_rows" | head -n 1 |
        cut -d' ' -f2 | tr '|' ' ')
      mapfile -t COMPREPLY < <(compgen -W "$presets" -- "$cur")
      return
      ;;
    -o | import)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --set | --index) return ;;
  esac

  # The help row of the command typed so far: "GROUP VERB ..." or "VERB ...".
  local row="" candidates=""
  if [[ ${#words[@]} -ge 2 ]]; then
    row=$(awk -v g="${words[0]}" -v v="${words[1]}" '$1 == g && $2 == v' <<<"$_quillet_cli_help_rows")
  fi
  if [[ -z $row && ${#words[@]} -ge 1 ]]; then
    row=$(awk -v v="${words[0]}" '$1 == v && $2 !~ /^[a-z]+$/' <<<"$_quillet_cli_help_rows")
  fi

  if [[ ${#words[@]} -eq 0 ]]; then
    candidates=$(awk '{ print $1 }' <<<"$_quillet_cli_help_rows" | sort -u)
  elif [[ -z $row && ${#words[@]} -eq 1 ]]; then
    candidates=$(awk -v g="${words[0]}" '$1 == g && $2 ~ /^[a-z]+$/ { print $2 }' \
      <<<"$_quillet_cli_help_rows")
  elif [[ -n $row && $cur != -* ]]; then
    if grep -q 'FOLDER' <<<"$row"; then
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
    fi
    if grep -q 'FILE' <<<"${row%%  *}"; then
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    candidates="$candidates $(grep -o -- '--[a-z][a-z-]*' <<<"$row" | sort -u)"
    candidates="$candidates $_quillet_cli_help_switches"
  fi
  candidates=$(printf '%s\n' $candidates | awk '!seen[$0]++')
  mapfile -t COMPREPLY < <(compgen -W "$candidates" -- "$cur")
  # Switches that take a value keep the cursor after their "=".
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
    compopt -o nospace 2>/dev/null
  fi
}

complete -F _quillet_cli quillet-cli
