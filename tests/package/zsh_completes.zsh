#!/usr/bin/env zsh
# Prints, one a line and sorted, what zsh's completion offers after the words given (the last is
# the word being completed, '' for a new one), with FOLDER first in fpath. An interactive zsh in a
# pseudo-terminal gets the line and a Tab; compadd is wrapped to write each match as it would reach
# the line (compadd -A gives them quoted as the shell needs, unless the completion asked for -Q).
#
#   zsh_completes.zsh FOLDER WORD...
emulate -L zsh
zmodload zsh/zpty
folder=$1; shift
line="${(j: :)${(q)@[1,-2]}} $@[-1]"
# Exported under a name no completion function uses: one declares a local "out".
export ZSH_COMPLETES_OUT=$(mktemp)
trap 'zpty -d complete 2>/dev/null; rm -f $ZSH_COMPLETES_OUT' EXIT

zpty complete zsh -f -i
zpty -w complete "PS1='' PS2=''; fpath=(${(q)folder} \$fpath); exec 2>>\$ZSH_COMPLETES_OUT"
zpty -w complete 'compadd() {
  local -a hits; builtin compadd -A hits "$@"
  (( $#hits )) && print -rl -- $hits >>$ZSH_COMPLETES_OUT
  builtin compadd "$@"
}'
zpty -w complete 'autoload -U compinit && compinit -u -D'
zpty -w complete 'zstyle ":completion:*" menu no; zstyle ":completion:*" list-prompt ""'
# The mark that the completion has ended, put together so that the echo of this line is no mark.
zpty -w complete 'comppostfuncs=(_completes_done); _completes_done() { print -n "@@"done"@@"; }'
zpty -w complete 'bindkey "^I" complete-word'
zpty -n -w complete "$line"$'\t'
zpty -r complete reply '*@@done@@'
LC_ALL=C sort -u $ZSH_COMPLETES_OUT
