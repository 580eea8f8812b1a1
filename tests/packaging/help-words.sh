# Sourced: the options and sub-commands that a program's --help lists, on
# every level of sub-commands.

# The options a help text lists: the -x and --long names that begin its
# indented lines, up to the first word that is not one ("-i,--interface X").
help_options() {
    sed -nE 's/^[[:space:]]+((--?[[:alnum:]][[:alnum:]-]*)([, ]+--?[[:alnum:]][[:alnum:]-]*)*).*/\1/p' |
        tr ', ' '\n\n' | grep -v '^$' | sort -u
}

# The names listed under a "Podpříkazy:" (or "Subcommands:") heading.
help_subcommands() {
    awk 'section && /^  [[:alnum:]]/ { print $1; next }
         /^[^[:space:]].*:[[:space:]]*$/ { heading = tolower($0)
                                           section = heading ~ /podpříkaz|subcommand/; next }
         /^[[:space:]]*$/ { section = 0 }'
}

# help_walk CALLBACK PROGRAM [WORDS...]: runs PROGRAM WORDS... --help and
# calls CALLBACK "WORDS" "OPTIONS" "SUB-COMMANDS" (one a line), then the same
# for each sub-command. False when a --help fails.
help_walk() {
    local callback=$1 program=$2
    shift 2
    local text
    if ! text=$("$program" "$@" --help 2>&1); then
        echo "$(basename "$program") $* --help failed:"
        echo "$text"
        return 1
    fi
    local subcommands
    subcommands=$(help_subcommands <<<"$text")
    "$callback" "$*" "$(help_options <<<"$text")" "$subcommands"
    local subcommand
    for subcommand in $subcommands; do
        help_walk "$callback" "$program" "$@" "$subcommand" || return 1
    done
}
