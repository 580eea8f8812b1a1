#!/usr/bin/env bash
# A program's bash completion offers every option and sub-command its --help
# lists, on every level of sub-commands.
#   check-completion.sh PROGRAM COMPLETION.bash
set -uo pipefail
program=$1
completion=$2
name=$(basename "$program")
here=$(dirname "$0")
. "$here/help-words.sh"
. "$here/complete-words.sh"
load_completion "$name" "$completion" || exit 1

missing=()
check_level() {
    local words=$1 options=$2 subcommands=$3 word
    local -a before=()
    [ -n "$words" ] && read -ra before <<<"$words"
    local offered
    offered=$'\n'$(complete_words "${before[@]}" -)$'\n'
    for word in $options; do
        [[ $offered == *$'\n'"$word"$'\n'* ]] ||
            missing+=("  $word   (after: $name${words:+ $words})")
    done
    offered=$'\n'$(complete_words "${before[@]}" "")$'\n'
    for word in $subcommands; do
        [[ $offered == *$'\n'"$word"$'\n'* ]] ||
            missing+=("  $word   (after: $name${words:+ $words})")
    done
}
help_walk check_level "$program" || exit 1

if [ ${#missing[@]} -gt 0 ]; then
    echo "$completion does not offer what $name --help lists:"
    printf '%s\n' "${missing[@]}"
    exit 1
fi
echo "$completion offers every option and sub-command of $name"
