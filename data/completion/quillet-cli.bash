# bash completion for quillet-cli: commands, their switches, preset names, folders and files.

_quillet_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local switches="--api-base-url= --enable-test-environment --enable-http-proxy= --config= --yes
    --json --help --version"

  # The command words typed so far (switches and their values left out).
  local words=() i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      =) ((i++)) ;;  # bash splits "--config=FILE" into three words
      *) words+=("${COMP_WORDS[i]}") ;;
    esac
  done

  case $prev in
    --preset)
      mapfile -t COMPREPLY < <(compgen -W "normal casual hard" -- "$cur")
      return
      ;;
    -o | import)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --set | --index) return ;;
  esac
  if [[ $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --config && $prev == = ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    return
  fi
  [[ $cur == = ]] && return

  local candidates
  case "${words[0]}:${words[1]}" in
    :) candidates="login status restart saves config" ;;
    saves:) candidates="list rollback delete detect check pack upload" ;;
    config:) candidates="show diff push import" ;;
    saves:rollback) candidates="--index" ;;
    saves:upload | saves:check | saves:pack)
      if [[ $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
      fi
      candidates="--auto -o"
      ;;
    config:diff) candidates="--set" ;;
    config:push) candidates="--preset --custom --set" ;;
    *) candidates="" ;;
  esac
  if [[ $cur == -* ]]; then
    candidates="$candidates $switches"
  fi
  mapfile -t COMPREPLY < <(compgen -W "$candidates" -- "$cur")
  # Switches that take a value keep the cursor after their "=".
  if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
    compopt -o nospace 2>/dev/null
  fi
}

complete -F _quillet_cli quillet-cli
