# bash completion for zkmodsim: options, fault kinds and settings, the state file.

_zkmodsim() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local IFS=$'\n'
    COMPREPLY=()
    case $prev in
        --state)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --fault)
            # KIND:SETTINGS; the settings follow the colon.
            compopt -o nospace 2>/dev/null
            COMPREPLY=($(compgen -W "$(printf '%s:\n' no-reply delay bad-crc truncated garbage \
                wrong-address duplicate second-reply refuse-write modbus-exception)" -- "$cur"))
            return ;;
        --module)
            compopt -o nospace 2>/dev/null
            COMPREPLY=($(compgen -W $'1:4410\n1:4411\n1:4412' -- "$cur"))
            return ;;
        --signal | --skew)
            # N[@ADDR]:...; the shapes follow the input's colon.
            compopt -o nospace 2>/dev/null
            if [ "$prev" = --signal ] && [[ $cur == *:* ]]; then
                COMPREPLY=($(compgen -P "${cur%%:*}:" -W $'const:\nramp:\nsine:\nsquare:' \
                    -- "${cur#*:}"))
            fi
            return ;;
        --com | --paced | --udp-host4 | --udp-host6 | --udp-port | --isa-base | --delay-ms | \
            --seed)
            return ;;
    esac
    if [ "$COMP_CWORD" -eq 1 ] && [[ ctl == "$cur"* ]] && [[ $cur != -* ]]; then
        COMPREPLY=(ctl)
        return
    fi
    if [ "${COMP_WORDS[1]}" = ctl ]; then
        [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W $'signal\nskew\nshow\nhelp' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$(printf '%s\n' -h --help --module --com --no-com --paced \
        --udp-host4 --udp-host6 --udp-port --no-udp --no-cards --isa-base --state --signal \
        --skew --no-control --fault --delay-ms --seed)" -- "$cur"))
}

complete -F _zkmodsim zkmodsim
