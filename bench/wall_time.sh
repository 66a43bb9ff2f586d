# What the wall-time benchmarks share (sourced, with $bin the program and $runs the runs
# each): a median, the median wall time of a command on the simulated monitor, and the Delay
# units it sends, read from a trace, where simulated time moves one microsecond per Delay and
# by the program's waits only.

idle_gap_us=100  # the quiet bus a trace starts with

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

median_wall_us() {
    for _ in $(seq "$runs"); do
        s=$(date +%s%N)
        "$bin" --simulate "$@" >/dev/null
        e=$(date +%s%N)
        echo $(((e - s) / 1000))
    done | median
}

# The time of the last line change in a trace: the idle gap, the waits and the Delay units.
last_change_us() {
    awk '/^#/ {t = substr($0, 2); next} /^[01][!"]/ {last = t} END {print last}' "$1"
}

# NAME WAITS_MS ARGS...: sets wall_us (the median) and units (the Delay units) of the command.
wall_and_units() {
    local name=$1 waits_ms=$2 trace
    shift 2
    trace="${name// /-}.vcd"
    wall_us=$(median_wall_us "$@")
    "$bin" --simulate --trace "$trace" "$@" >/dev/null
    units=$(($(last_change_us "$trace") - idle_gap_us - waits_ms * 1000))
}
