#!/usr/bin/env bash
# A program's manual page source names every option and sub-command its --help
# lists, on every level, and no option that none of them lists.
#   check-manual-page.sh PROGRAM PAGE.scd
set -uo pipefail
program=$1
page=$2
name=$(basename "$program")
. "$(dirname "$0")/help-words.sh"

if [ ! -f "$page" ]; then
    echo "$name has no manual page: write $page (scdoc)"
    exit 1
fi

# An option in bold (*--name*), a sub-command as a word.
page_text=$(<"$page")
in_page() {
    if [[ $1 == -* ]]; then
        [[ $page_text == *"*$1*"* ]]
    else
        [[ $page_text =~ (^|[^[:alnum:]_-])$1([^[:alnum:]_-]|$) ]]
    fi
}

declare -A listed=()
missing=()
check_level() {
    local words=$1 options=$2 subcommands=$3 word
    for word in $options $subcommands; do
        [ -n "${listed[$word]-}" ] && continue
        listed[$word]=1
        in_page "$word" || missing+=("  $word   (from: $name${words:+ $words} --help)")
    done
}
help_walk check_level "$program" || exit 1

stale=()
for option in $(grep -oE -e '\*--?[[:alpha:]]([[:alnum:]-]*[[:alnum:]])?\*' "$page" | tr -d '*' | sort -u); do
    [ -n "${listed[$option]-}" ] || stale+=("  $option")
done

status=0
if [ ${#missing[@]} -gt 0 ]; then
    echo "$page does not describe what $name lists:"
    printf '%s\n' "${missing[@]}"
    status=1
fi
if [ ${#stale[@]} -gt 0 ]; then
    echo "$page describes options that $name does not have:"
    printf '%s\n' "${stale[@]}"
    status=1
fi
[ $status -eq 0 ] && echo "$page: all ${#listed[@]} options and sub-commands of $name described"
exit $status
