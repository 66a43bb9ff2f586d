#!/usr/bin/env bash
# Runs every fuzz target for a bounded time (FUZZ_SECONDS each, default 60) and reports.
set -u
seconds=${FUZZ_SECONDS:-60}
status=0
for f in ./fuzz_*; do
  [ -x "$f" ] || continue
  name=${f#./fuzz_}
  mkdir -p "corpus/$name"
  echo "== $name: ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 "corpus/$name" 2> "$name.log"; then
    status=1
    echo "   FINDING: see build-fuzz/$name.log"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$name.log" | sed 's/^/   /'
done
exit $status
