# Sourced: runs a bash completion as bash does on Tab.

# load_completion NAME FILE: sources FILE and finds the function it binds to NAME.
load_completion() {
    # shellcheck disable=SC1090
    . "$2" || return 1
    completion_function=$(complete -p "$1" 2>/dev/null | sed -nE 's/.*-F ([^ ]+).*/\1/p')
    completion_program=$1
    if [ -z "$completion_function" ]; then
        echo "$2 binds no function to $1"
        return 1
    fi
}

# complete_words WORD...: what Tab offers after "NAME WORD...", the last word
# being the one under the cursor; one a line, sorted.
complete_words() {
    COMP_WORDS=("$completion_program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$completion_function" "$completion_program" "${COMP_WORDS[COMP_CWORD]}" \
        "${COMP_WORDS[COMP_CWORD - 1]}"
    [ ${#COMPREPLY[@]} -gt 0 ] && printf '%s\n' "${COMPREPLY[@]}" | sort
}
