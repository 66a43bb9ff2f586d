#!/usr/bin/env bash
# Every project include in src/ must stay in its own room or point down the layers; the
# rooms are the folders, and the CMake link lines say the same thing:
#   app          (the wiring)                 may include everything;
#   cli          (the commands' face)         -> station, production, subsystems, screen, bus, line,
#                                                sim, platform, records, journal, raster;
#   shell        (the screens' face)          -> subsystems, screen, bus, line, edid, journal, pc, os;
#   station      (the production line's face) -> production, subsystems, screen, bus, edid, records,
#                                                journal, pc, os;
#   recorder     (the journal's recorder)     -> subsystems, records, journal, pc, os;
#   production   (the unit flow, a service)   -> subsystems, bus, edid, records, journal, hw, os;
#   subsystems   (adjust service eeprom model editors, peers)
#                                             -> subsystems, screen, bus, edid, journal, pc, hw, os;
#   edid         (the EDID block as data)     -> nothing;
#   records      (what was done to each monitor) -> os;
#   journal      (what the screens and commands tell the records) -> nothing;
#   screen       (shell/screen)               -> bus, pc, os;
#   line         (bus/line, the line master)  -> bus, pc, hw, os;
#   bus                                       -> hw, os;
#   sim          (the simulated monitor)      -> hw, os;
#   raster       (the picture of the raster)  -> os;
#   raster/paint (its drawing module, loaded at run time) -> raster;
#   term -> pc, os;   pc -> os;   hw -> os;   os -> nothing;
#   any other folder of src/ (a room of its own) -> os only, unless listed here.
# The command line names the simulated monitor's faults, so cli may include sim/faults.h.
# Prints each include that breaks this and exits 1 if there is one.
# Usage: tools/check-includes.sh [TREE]   (TREE: a tree with a src/ folder; default this one)
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

room_of() {  # a path under src/ (file or header as included) -> its room
    case $1 in
        platform/os/*) echo os ;;
        platform/pc/*) echo pc ;;
        platform/term/*) echo term ;;
        platform/hw/*) echo hw ;;
        bus/line/*) echo line ;;
        raster/paint/*) echo raster_paint ;;
        bus/*) echo bus ;;
        shell/screen/*) echo screen ;;
        shell/*) echo shell ;;
        adjust/* | service/* | eeprom/* | model/* | editors/*) echo subsystems ;;
        */*) echo "${1%%/*}" ;;
        *) echo unknown ;;
    esac
}

may_include() {  # room -> the rooms below it
    case $1 in
        cli) echo "station production subsystems screen bus line sim pc hw term os edid records journal raster" ;;
        shell) echo "subsystems screen bus line edid journal pc os" ;;
        raster_paint) echo "raster" ;;
        station) echo "production subsystems screen bus edid records journal pc os" ;;
        production) echo "subsystems bus edid records journal hw os" ;;
        recorder) echo "subsystems records journal pc os" ;;
        subsystems) echo "screen bus pc hw os edid journal" ;;
        screen) echo "bus pc os" ;;
        line) echo "bus pc hw os journal" ;;
        bus | sim) echo "hw os" ;;
        term) echo "pc os" ;;
        pc | hw) echo "os" ;;
        records) echo "os" ;;
        os | edid | journal) echo "" ;;
        *) echo "os" ;;
    esac
}

allowed() {  # from-room to-room
    [ "$1" = app ] && return 0
    [ "$1" = "$2" ] && return 0
    local r
    for r in $(may_include "$1"); do [ "$r" = "$2" ] && return 0; done
    return 1
}

bad=0
while IFS= read -r file; do
    from=$(room_of "${file#src/}")
    while IFS=: read -r line target; do
        to=$(room_of "$target")
        if ! allowed "$from" "$to"; then
            echo "$file:$line: includes \"$target\": $from may not include $to"
            bad=1
        fi
    done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$file" |
             sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find src -name '*.cpp' -o -name '*.h' | sort)

[ $bad -eq 0 ] && echo "includes: every one points down the layers"
exit $bad
