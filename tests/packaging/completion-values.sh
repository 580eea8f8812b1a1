#!/usr/bin/env bash
# What Tab offers where a technician expects values rather than options: the
# interface names, parities, speeds, sub-command arguments and file names.
#   completion-values.sh COMPLETION-FOLDER
set -uo pipefail
folder=$1
. "$(dirname "$0")/complete-words.sh"

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
mkdir "$files/podslozka"
touch "$files/zaloha.json" "$files/poznamky.txt"

failures=0
# expect "WORDS AS TYPED" EXPECTED... (all of it, in any order)
expect() {
    local -a typed
    eval "typed=($1)"
    shift
    local got wanted
    got=$(complete_words "${typed[@]}")
    wanted=$( ((${#@})) && printf '%s\n' "$@" | sort)
    if [ "$got" != "$wanted" ]; then
        echo "$completion_program $1<Tab>"
        echo "  offers:   $(echo $got)"
        echo "  expected: $(echo $wanted)"
        failures=$((failures + 1))
    fi
}

load_completion zkctl "$folder/zkctl.bash" || exit 1
expect "-i ''" com isa pci usb lan modbus euart
expect "--interface m" modbus
expect "--parity ''" suda licha zadna
expect "-s 1" 1200 19200 115200
expect "''" scan info config backup restore diff watch dout cnt cal log stats
expect "-i com -p 1 -a 3 w" watch
expect "--json -t 500 s" scan stats
expect "info ''"
expect "-a 1 watch ''" ain din status cnt
expect "log ''" ain din cnt st
expect "log ain --separator ''" ";" ","
expect "watch din --count 5 --c" --count --csv
expect "cnt ''" start stop clear preset
expect "cnt preset ''" 0 1
expect "dout ''" set
expect "config ''" get set
expect "config set ''" address speed range din-negation dout-negation dout-initial
expect "config set speed 96" 9600
expect "config set range AIN1" AIN1 AIN10 AIN11
expect "config set range AIN3 '\"10'" '"10V st"'
expect "config set range AIN0 '\"+/- 5'" '"+/- 5V ss"' '"+/- 500mV ss"'
expect "scan --a" --address --all-speeds
expect "restore --d" --dry-run
expect "backup $files/" "$files/podslozka" "$files/poznamky.txt" "$files/zaloha.json"
expect "backup $files/zaloha.json ''"
expect "restore $files/" "$files/podslozka" "$files/zaloha.json"
expect "restore --undo $files/p" "$files/podslozka" "$files/poznamky.txt"
expect "diff $files/zaloha.json $files/z" "$files/zaloha.json"
expect "--settings $files/" "$files/podslozka"
expect "cal ''" record report verify history
expect "cal record A" $(printf 'AIN%d ' {0..11})
expect "cal record AIN2 '\"+/- 10V ss\"' --ref-d" --ref-due
expect "cal record AIN2 x --values $files/p" "$files/podslozka" "$files/poznamky.txt"
expect "cal report $files/" "$files/podslozka" "$files/zaloha.json"
expect "cal verify $files/z" "$files/zaloha.json"
expect "cal history $files/" "$files/podslozka"
expect "cal history --input AIN1" AIN1 AIN10 AIN11

load_completion zkmodsim "$folder/zkmodsim.bash" || exit 1
expect "--no-c" --no-cards --no-com --no-control
expect "''" ctl
expect "ctl ''" signal skew show help
expect "--signal 3:s" 3:sine: 3:square:
expect "--fault sec" second-reply:
expect "--fault b" bad-crc:
expect "--module 1 --fault dup" duplicate:
expect "--state $files/z" "$files/zaloha.json"
expect "--udp-port ''"

if [ $failures -gt 0 ]; then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "every completion as expected"
