#!/usr/bin/env bash
# Every project include in src/ must point down the layers or stay in its own room:
#   app (the wiring)       may include everything;
#   shell (the application: main loop, menus, help line, exit) -> subsystems, screen, bus, platform;
#   subsystems (adjust, service, eeprom, model, editors)       -> each other, screen, bus, platform;
#   screen (shell's textscreen, dialogs, main_frame)           -> platform;
#   bus                                                         -> platform;
#   sim (the simulated monitor, behind the port interface)      -> platform;
#   records (what was done to each monitor)                     -> records only;
#   platform                                                    -> platform only.
# Prints each include that breaks this and exits 1 if there is one.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

screen_layer="textscreen dialogs main_frame"

room_of() {  # a path under src/ (file or header as included) -> its room
    local dir=${1%%/*} base=${1##*/}
    base=${base%.*}
    case $dir in
        platform | bus | sim | app | records) echo "$dir" ;;
        adjust | service | eeprom | model | editors) echo subsystem ;;
        shell)
            for s in $screen_layer; do [ "$base" = "$s" ] && { echo screen; return; }; done
            echo shell ;;
        *) echo unknown ;;
    esac
}

allowed() {  # from-room to-room
    case $1 in
        app) return 0 ;;
        shell) [[ $2 =~ ^(shell|subsystem|screen|bus|platform)$ ]] ;;
        subsystem) [[ $2 =~ ^(subsystem|screen|bus|platform)$ ]] ;;
        screen | bus | sim) [[ $2 =~ ^($1|platform)$ ]] ;;
        platform) [ "$2" = platform ] ;;
        records) [ "$2" = records ] ;;
        *) return 1 ;;
    esac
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
