#!/usr/bin/env bash
# The suite as `make test` runs it, on a built test build: its tests run while the sanitizer
# build compiles (the terminal runs mostly wait; the compiler, at a lower priority, takes the
# rest of the machine), then the sanitizer build's test programs run.
# Usage: tools/run-suite.sh TEST_BUILD_DIR SANITIZER_BUILD_DIR JOBS
set -uo pipefail
build=$1 asan=$2 jobs=$3
mkdir -p "$build/Testing"
log="$(cd "$build" && pwd)/Testing/suite-output.log"

(cd "$build" && ctest --output-on-failure -j "$jobs" >"$log" 2>&1) &
tests_pid=$!

status=0
if [ ! -f "$asan/build.ninja" ]; then
  cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIICADJ_SANITIZE=ON >/dev/null || status=1
fi
[ $status -eq 0 ] && { cmake --build "$asan" -j "$jobs" || status=1; }

if wait "$tests_pid"; then
  grep -E 'tests passed|Total Test time' "$log"
else
  cat "$log"
  echo "run-suite: the test build's tests failed (output above, also in $log)"
  status=1
fi
[ $status -eq 0 ] || exit $status

(cd "$asan" && ctest --output-on-failure -j "$jobs" -LE e2e)
