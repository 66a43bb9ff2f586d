#!/usr/bin/env bash
# Peak memory and wall time of `records list` (table, CSV, JSON Lines) over a SQLite records
# file of 10^4, 10^5 and 10^6 events, and of `records report --html` over the largest: each
# event a unit's try of a production line, one in twenty failed, one in a hundred cut off.
# The files are made with sqlite3 straight into the program's tables (the program made them).
# SIZES overrides the sizes; the figures come from GNU time's maximum resident set size, and
# the time to the first row from a reader that stops after it.
set -euo pipefail
bin=${1:-build/iicadj}
sizes=${SIZES:-"10000 100000 1000000"}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

make_records() {
    local n=$1 file=$2
    "$bin" --records "$file" records list >/dev/null
    sqlite3 "$file" >/dev/null <<SQL
PRAGMA journal_mode=WAL;
BEGIN;
WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < ($n / 1000))
INSERT INTO sessions SELECT printf('00000000-0000-4000-8000-%012d', i), '2027-01-04T06:00:00.000Z',
    'station-' || (i % 8), 'op-' || (i % 5), 'bench', 'simulated', 'M.SFD', NULL FROM s;
WITH RECURSIVE e(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM e WHERE i < $n - 1)
INSERT INTO events SELECT printf('10000000-0000-4000-8000-%012d', i), printf('00000000-0000-4000-8000-%012d', i / 1000),
    i % 1000 + 1, strftime('%Y-%m-%dT%H:%M:%fZ', '2027-01-04T06:00:00', '+' || (i * 0.7) || ' seconds'),
    'L27-' || i, 'M.SFD', 'unit', 'incomplete',
    json_object('code', 'L27-' || i, 'serial', 27000000 + i, 'serial_text', '' || (27000000 + i), 'claim', 1,
                'rework', json('false'), 'made', '2027-W01') FROM e;
INSERT INTO outcomes SELECT id, time, CASE WHEN seq % 20 = 0 THEN 'failed' ELSE 'ok' END,
    CASE WHEN seq % 20 = 0 THEN json_object('verdict', 'verify failed', 'reason', 'verify failed: 1 byte read back different')
         ELSE json_object('verdict', 'pass') END FROM events WHERE seq % 100 <> 50;
COMMIT;
SQL
}

measure() {
    local label=$1
    shift
    /usr/bin/time -f "%M %e" -o time.txt "$bin" "$@" >out.txt
    read -r kb seconds <time.txt
    printf '%-34s %8d events  %7.1f MB peak  %6.2f s  %10d bytes out\n' "$label" "$n" "$(echo "$kb / 1024" | bc -l)" \
        "$seconds" "$(stat -c %s out.txt)"
}

for n in $sizes; do
    make_records "$n" "r$n.db"
    measure "records list" --records "r$n.db" records list
    measure "records list --csv" --records "r$n.db" records list --csv
    measure "records list --json" --records "r$n.db" records list --json
    start=$(date +%s%N)
    { "$bin" --records "r$n.db" records list --csv || true; } | head -2 >/dev/null
    printf '%-34s %8d events  %7.3f s to the first row\n' "records list --csv | head -2" "$n" \
        "$(echo "($(date +%s%N) - $start) / 1000000000" | bc -l)"
    last=$n
done
n=$last
measure "records report --html" --records "r$n.db" records report --utc --html page.html
measure "records report --by hour --html" --records "r$n.db" records report --by hour --html page.html
echo "page: $(stat -c %s page.html) bytes"
