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
                wrong-address duplicate refuse-write modbus-exception)" -- "$cur"))
            return ;;
        --module)
            compopt -o nospace 2>/dev/null
            COMPREPLY=($(compgen -W $'1:4410\n1:4411\n1:4412' -- "$cur"))
            return ;;
        --com | --paced | --udp-host4 | --udp-host6 | --udp-port | --isa-base | --delay-ms | \
            --seed)
            return ;;
    esac
    COMPREPLY=($(compgen -W "$(printf '%s\n' -h --help --module --com --no-com --paced \
        --udp-host4 --udp-host6 --udp-port --no-udp --no-cards --isa-base --state --fault \
        --delay-ms --seed)" -- "$cur"))
}

complete -F _zkmodsim zkmodsim
