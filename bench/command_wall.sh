#!/usr/bin/env bash
# Wall time of `eeprom backup` and `eeprom restore` on the simulated monitor, with and
# without --wait-factor and --tries, over the
# millisecond waits their sequences hold, and the Delay units each sends (read from a trace,
# where simulated time moves one microsecond per Delay and by the program's waits only).
# With the Delay units at the standard-mode 4 us, the same sequence on a printer port takes
# at least waits + units x 4 us. RUNS (default 10) runs each; the median is reported.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wall_time.sh"
bin=${1:-build/iicadj}
runs=${RUNS:-10}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin" --simulate eeprom backup image.bin >/dev/null

# Presence check 5 ms; each read request 100 ms before its block read; each 16-byte write
# frame 50 ms after it.
backup_waits_ms=$((5 + 16 * 100))
restore_waits_ms=$((5 + 64 * 50 + 8 * 100))
report() {
    local name=$1 waits_ms=$2
    wall_and_units "$@"
    awk -v n="$name" -v w="$wall_us" -v ms="$waits_ms" -v u="$units" 'BEGIN {
        printf "%-34s wall %.1f ms over waits %d ms = %.4f; %d Delay units;", n, w / 1000, ms, w / 1000 / ms, u
        printf " printer port at 4 us a unit: %.1f ms = %.3f x the waits\n", ms + u * 0.004, (ms + u * 0.004) / ms
    }'
}

report "eeprom backup" "$backup_waits_ms" eeprom backup out.bin
report "eeprom restore" "$restore_waits_ms" eeprom restore image.bin
# A slow monitor's knobs: every wait twice as long, refused frames sent up to three times
# (none is refused here, so the waits are exactly doubled).
report "eeprom backup --wait-factor 2 --tries 3" "$((2 * backup_waits_ms))" --wait-factor 2 --tries 3 eeprom backup out.bin
report "eeprom restore --wait-factor 2 --tries 3" "$((2 * restore_waits_ms))" --wait-factor 2 --tries 3 eeprom restore image.bin
