#!/usr/bin/env bash
# Every project include in src/ stays in its own room or points to a room it may use, as the
# room table (src/rooms.txt: "room | folders | uses", the table the build reads) says. A file
# belongs to the room of the longest folder that holds it (bus/line/x.h is bus_line's, not
# bus's); a file or an included header in no room's folder is a fault too.
# Prints each include that breaks this and exits 1 if there is one; 2 if the table is unusable.
# Usage: tools/check-includes.sh [--quiet] [TREE]   (TREE: a tree with src/; default this one)
set -uo pipefail
quiet=0
if [ "${1:-}" = --quiet ]; then quiet=1; shift; fi
tree=${1:-$(dirname "$0")/..}
cd "$tree" || exit 2
table=src/rooms.txt
[ -f "$table" ] || { echo "check-includes: no room table $tree/$table" >&2; exit 2; }

# The table's rows, then each include as FILE:LINE:HEADER, to one awk that judges them.
{
    grep -E '^[a-z]' "$table" | sed 's/^/ROW|/'
    find src \( -name '*.cpp' -o -name '*.h' \) -print | sort | sed 's/^/FILE|/'
    find src \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
        xargs -0 -r grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' |
        sed -E 's/^([^:]+):([0-9]+):.*"([^"]+)".*/INC|\1|\2|\3/'
} | awk -F'|' -v quiet="$quiet" '
function trim(s) { gsub(/^[[:space:]]+|[[:space:]]+$/, "", s); return s }
function room_of(path,    f, best, len) {   # a path under src/ -> its room, or ""
    best = ""; len = -1
    for (f in folder_room)
        if (index(path, f "/") == 1 && length(f) > len) { best = folder_room[f]; len = length(f) }
    return best
}
$1 == "ROW" {
    if (NF != 4) { print "check-includes: src/rooms.txt: \"" substr($0, 5) "\" is not \"room | folders | uses\""; fatal = 2; exit }
    room = trim($2)
    n = split(trim($3), fs, /[[:space:]]+/)
    for (i = 1; i <= n; i++) folder_room[fs[i]] = room
    uses = trim($4)
    if (uses == "*") { for (r in known) may[room, r] = 1 }
    else {
        n = split(uses, us, /[[:space:]]+/)
        for (i = 1; i <= n; i++) {
            if (!(us[i] in known)) { print "check-includes: src/rooms.txt: " room " uses " us[i] ", which is not a room above it"; fatal = 2; exit }
            may[room, us[i]] = 1
        }
    }
    known[room] = 1
    next
}
$1 == "FILE" {
    if (room_of(substr($2, 5)) == "") { print $2 ": in no room of src/rooms.txt"; bad = 1 }
    next
}
$1 == "INC" {
    from = room_of(substr($2, 5)); to = room_of($4)
    if (from == "") next   # said once, above
    if (to == "") { print $2 ":" $3 ": includes \"" $4 "\", a header of no room"; bad = 1; next }
    if (from != to && !((from, to) in may)) {
        print $2 ":" $3 ": includes \"" $4 "\": " from " may not include " to
        bad = 1
    }
}
END {
    if (fatal) exit fatal
    if (bad) exit 1
    if (!quiet) print "includes: every one points down the layers"
}'
