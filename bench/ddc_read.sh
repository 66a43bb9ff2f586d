#!/usr/bin/env bash
# The EDID as a PC reads it, at 0x50, against the read through the display's memory frames:
# the wall time of `edid read --ddc` and `edid read` on the simulated monitor over the
# millisecond waits each holds, with the Delay units each sends (read from a trace, where
# simulated time moves one microsecond per Delay and by the program's waits only); then a
# line unit's inspection step (its time_ms.inspect) with the DDC read and with the read
# through the display it falls back to (the monitor's DDC port absent). RUNS (default 9)
# runs each; medians are reported. With the Delay units at the standard-mode 4 us, a
# sequence on a printer port takes at least waits + units x 4 us.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wall_time.sh"
bin=${1:-build/iicadj}
runs=${RUNS:-9}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$(dirname "$bin")/demo/CRT17A.SFD" .

report() {
    local name=$1 waits_ms=$2
    wall_and_units "$@"
    awk -v n="$name" -v w="$wall_us" -v ms="$waits_ms" -v u="$units" 'BEGIN {
        printf "%-22s wall %.1f ms over waits %d ms; %d Delay units;", n, w / 1000, ms, u
        printf " printer port at 4 us a unit: %.1f ms\n", ms + u * 0.004
    }'
}

# The DDC read: the presence of its port, no pause. The display's read: the presence check
# (5 ms), then 100 ms between the read request and its block read.
report "edid read --ddc" 0 edid read --ddc -o ddc.bin
report "edid read" 105 edid read -o display.bin

inspect_ms() {
    local n=0
    for _ in $(seq "$runs"); do
        n=$((n + 1))
        "$bin" --simulate --records units.db "$@" unit CRT17A.SFD "17A00$RANDOM$n" --json |
            awk -F': ' '/"inspect"/ {gsub(/[ ,]/, "", $2); print $2}'
    done | median
}
echo "unit inspection        at 0x50 $(inspect_ms) ms; through the display $(inspect_ms --sim-fault ddc-absent) ms (median time_ms.inspect)"
