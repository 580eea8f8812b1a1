# bash completion for zkctl: sub-commands, options, interface names and other
# fixed values, file names for backup, restore, diff and the calibration
# records.

_zkctl_reply() {  # words to offer, filtered by the current word
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$1" -- "$2"))
}

_zkctl_files() {  # file names: all, or folders and the files matching a pattern
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    if [[ -n ${2-} ]]; then
        COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X "!$2" -- "$1"))
    else
        COMPREPLY=($(compgen -f -- "$1"))
    fi
}

_zkctl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local nl=$'\n'
    COMPREPLY=()

    local connection="--settings${nl}-i${nl}--interface${nl}-p${nl}--port${nl}--ip${nl}--udp-port"
    connection+="${nl}-a${nl}--address${nl}-s${nl}--speed${nl}--parity${nl}-t${nl}--timeout"
    connection+="${nl}--retries"
    local global="-h${nl}--help${nl}${connection}${nl}--json${nl}--trace"
    # Options that take a value (the next word is not a sub-command).
    local valued=" --settings -i --interface -p --port --ip --udp-port -a --address -s --speed"
    valued+=" --parity -t --timeout --retries --from --to --undo --interval --count"
    valued+=" --points --tolerance --guard-band --readings --band --reading-interval"
    valued+=" --stable-timeout --values --serial --technician --ambient --ref-maker --ref-model"
    valued+=" --ref-serial --ref-certificate --ref-due --ref-uncertainty --records -o --output"
    valued+=" --input --range --trace "
    valued+=" --period --separator --rotate-size --duration "
    local speeds="600${nl}1200${nl}2400${nl}4800${nl}9600${nl}19200${nl}38400${nl}57600${nl}115200"

    case $prev in
        -i | --interface)
            _zkctl_reply "com${nl}isa${nl}pci${nl}usb${nl}lan${nl}modbus${nl}euart" "$cur"
            return ;;
        --parity)
            _zkctl_reply "suda${nl}licha${nl}zadna" "$cur"
            return ;;
        -s | --speed)
            _zkctl_reply "$speeds" "$cur"
            return ;;
        --settings)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --undo | --values | -o | --output | --trace)
            _zkctl_files "$cur"
            return ;;
        --records)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --input)
            _zkctl_reply "$(printf 'AIN%d\n' {0..11})" "$cur"
            return ;;
        --points | --tolerance | --guard-band | --readings | --band | --reading-interval | \
            --stable-timeout | --serial | --technician | --ambient | --ref-maker | --ref-model | \
            --ref-serial | --ref-certificate | --ref-due | --ref-uncertainty | --range)
            COMPREPLY=()
            return ;;
        --separator)
            _zkctl_reply ";${nl}," "$cur"
            return ;;
        -p | --port | --ip | --udp-port | -a | --address | -t | --timeout | --retries | --from | \
            --to | --interval | --count | --period | --rotate-size | --duration)
            COMPREPLY=()
            return ;;
    esac

    # The words before the current one that are neither options nor their
    # values: the sub-command, its own sub-command and the arguments.
    local i word words=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $valued == *" $word "* ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            words+=("$word")
        fi
    done

    local options=""
    case ${words[0]-} in
        "")
            if [[ $cur == -* ]]; then
                _zkctl_reply "$global" "$cur"
            else
                _zkctl_reply "scan${nl}info${nl}config${nl}backup${nl}restore${nl}diff${nl}watch${nl}dout${nl}cnt${nl}cal${nl}log${nl}stats" "$cur"
            fi
            return ;;
        scan) options="--from${nl}--to${nl}--all-speeds${nl}--csv" ;;
        backup) options="--force" ;;
        restore) options="--address-speed${nl}--undo${nl}--force${nl}--dry-run${nl}--confirm" ;;
        diff) options="--address-speed" ;;
        watch) options="--interval${nl}--count${nl}--csv" ;;
        cal)
            case ${words[1]-} in
                record)
                    options="--points${nl}--tolerance${nl}--guard-band${nl}--readings${nl}--band"
                    options+="${nl}--reading-interval${nl}--stable-timeout${nl}--values"
                    options+="${nl}--skip-adjust${nl}--serial${nl}--technician${nl}--ambient"
                    options+="${nl}--ref-maker${nl}--ref-model${nl}--ref-serial${nl}--ref-certificate"
                    options+="${nl}--ref-due${nl}--ref-uncertainty${nl}--records" ;;
                report) options="-o${nl}--output${nl}--force" ;;
                history) options="--input${nl}--range${nl}--serial${nl}--records" ;;
            esac ;;
        log) options="-o${nl}--output${nl}--period${nl}--fastest${nl}--separator${nl}--rotate-size${nl}--rotate-hourly${nl}--duration${nl}--force" ;;
    esac
    if [[ $cur == -* ]]; then
        _zkctl_reply "-h${nl}--help${nl}${options:+$options$nl}${connection}${nl}--json${nl}--trace" "$cur"
        return
    fi

    local -i count=${#words[@]}
    case ${words[0]} in
        config)
            if ((count == 1)); then
                _zkctl_reply "get${nl}set" "$cur"
            elif [[ ${words[1]} == set ]]; then
                case "$count:${words[2]-}" in
                    2:*)
                        _zkctl_reply "address${nl}speed${nl}range${nl}din-negation${nl}dout-negation${nl}dout-initial" "$cur" ;;
                    3:speed) _zkctl_reply "$speeds" "$cur" ;;
                    3:range) _zkctl_reply "$(printf 'AIN%d\n' {0..11})" "$cur" ;;
                    4:range)
                        # The range texts hold blanks: offered quoted.
                        local range IFS=$'\n'
                        COMPREPLY=()
                        for range in "+/- 10V ss" "+/- 5V ss" "+/- 2V ss" "+/- 1V ss" \
                            "+/- 500mV ss" "+/- 200mV ss" "+/- 25mA ss" "10V st" "5V st" \
                            "2V st" "1V st" "500mV st" "200mV st" "20mA st"; do
                            [[ $range == "${cur#[\"\']}"* ]] && COMPREPLY+=("\"$range\"")
                        done ;;
                esac
            fi ;;
        backup)
            ((count == 1)) && _zkctl_files "$cur" ;;
        restore)
            ((count == 1)) && _zkctl_files "$cur" "*.[jJ][sS][oO][nN]" ;;
        diff)
            ((count <= 2)) && _zkctl_files "$cur" "*.[jJ][sS][oO][nN]" ;;
        stats)
            ((count == 1)) && _zkctl_files "$cur" "*.[jJ][sS][oO][nN][lL]" ;;
        watch)
            ((count == 1)) && _zkctl_reply "ain${nl}din${nl}status${nl}cnt" "$cur" ;;
        log)
            ((count == 1)) && _zkctl_reply "ain${nl}din${nl}cnt${nl}st" "$cur" ;;
        dout)
            ((count == 1)) && _zkctl_reply "set" "$cur" ;;
        cal)
            if ((count == 1)); then
                _zkctl_reply "record${nl}report${nl}verify${nl}history" "$cur"
            elif [[ ${words[1]} == record ]] && ((count == 2)); then
                _zkctl_reply "$(printf 'AIN%d\n' {0..11})" "$cur"
            elif [[ ${words[1]} == report || ${words[1]} == verify ]] && ((count == 2)); then
                _zkctl_files "$cur" "*.[jJ][sS][oO][nN]"
            elif [[ ${words[1]} == history ]] && ((count == 2)); then
                compopt -o filenames 2>/dev/null
                local IFS=$'\n'
                COMPREPLY=($(compgen -d -- "$cur"))
            fi ;;
        cnt)
            if ((count == 1)); then
                _zkctl_reply "start${nl}stop${nl}clear${nl}preset" "$cur"
            elif ((count == 2)); then
                _zkctl_reply "0${nl}1" "$cur"
            fi ;;
    esac
}

complete -F _zkctl zkctl
