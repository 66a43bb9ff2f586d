#!/usr/bin/env bash
# The suite as `make test` runs it, on a configured test build. The program and the test
# programs that wait (the terminal runs, the servers, the commands' programs) are built
# first; their tests, and the layer check, which needs no build, run while the rest of the
# build compiles at a lower priority; then every other test runs. It is one build: the full
# build runs here too, so a room that calls or includes up the layers stops the suite as it
# stops `make build`.
# Usage: tools/run-suite.sh BUILD_DIR JOBS TEST_JOBS
set -uo pipefail
build=$1 jobs=$2 test_jobs=$3
# One compile more than there are cores: while one job links, or ends a chain of links that
# must wait for each other, the cores still have a compile to take.
compiles=$((jobs + 1))
# Beside the tests, which take the cores first, the rest of the build is ready to run at
# once: every compile of it starts then, and none is left alone at the end.
beside_compiles=$((jobs + 2))
beside='e2e|waits|layers'
# Seconds since the suite started, to one decimal, for the phases' line at the end.
started=$(date +%s%N)
elapsed() {
    local tenths=$(( ($(date +%s%N) - started) / 100000000 ))
    echo "$((tenths / 10)).$((tenths % 10))"
}
mkdir -p "$build/Testing"
log="$(cd "$build" && pwd)/Testing/tests-beside-the-build.log"

cmake --build "$build" -j "$compiles" -t iicadj_waiting_tests || exit 1
first_built=$(elapsed)
(cd "$build" && ctest -L "$beside" -j "$test_jobs" --output-on-failure >"$log" 2>&1; echo "$(elapsed)" >"$log.end") &
waiting=$!

status=0
nice -n 10 cmake --build "$build" -j "$beside_compiles" || status=1
all_built=$(elapsed)

if wait "$waiting"; then
    grep -E 'tests passed|Total Test time' "$log" | sed 's/^/beside the build: /'
else
    cat "$log"
    echo "run-suite: tests beside the build failed (output above, also in $log)"
    status=1
fi
[ $status -eq 0 ] || exit $status

(cd "$build" && ctest -LE "$beside" -j "$test_jobs" --output-on-failure) || exit 1
echo "run-suite: the program and the waiting tests built at ${first_built} s, the rest at ${all_built} s;" \
     "the tests beside the build ended at $(cat "$log.end" 2>/dev/null) s, the others at $(elapsed) s"
