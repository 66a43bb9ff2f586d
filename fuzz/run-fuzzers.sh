#!/usr/bin/env bash
# Runs every fuzz target for a bounded time (FUZZ_SECONDS each, default 60) and reports.
# An input that runs longer than FUZZ_INPUT_SECONDS (default 10) is a finding, as a crash is:
# no input of any target may hang the program.
# fuzz/seeds/<name>/ starts a target's corpus with inputs that reach deep (key sequences into
# each screen); fuzz/<name>.flags holds libFuzzer flags of its own for a target.
set -u
seconds=${FUZZ_SECONDS:-60}
input_seconds=${FUZZ_INPUT_SECONDS:-10}
sources=@FUZZ_SOURCE_DIR@
status=0
for f in ./fuzz_*; do
  [ -x "$f" ] || continue
  name=${f#./fuzz_}
  mkdir -p "corpus/$name"
  seeds=()
  [ -d "$sources/seeds/$name" ] && seeds=("$sources/seeds/$name")
  flags=()
  [ -f "$sources/$name.flags" ] && read -r -a flags < "$sources/$name.flags"
  echo "== $name: ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -timeout="$input_seconds" -print_final_stats=1 "${flags[@]}" "corpus/$name" "${seeds[@]}" 2> "$name.log"; then
    status=1
    echo "   FINDING: see build-fuzz/fuzz/$name.log"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$name.log" | sed 's/^/   /'
  grep -E 'DONE +cov' "$name.log" | sed 's/^/   /'
done
exit $status
