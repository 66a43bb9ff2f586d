#!/usr/bin/env bash
# What the everyday suite leaves to CI, on a built test build: every test program outside the
# terminal runs whole, in a random order, three times over (the fixtures reset every room, so
# no case may lean on what an earlier one left behind), and every case of those programs alone
# in a process of its own (no case may lean on one that ran before it). A program that starts
# a PostgreSQL server of its own runs whole only: one process a case would make a cluster each.
# Usage: tools/run-isolated.sh BUILD_DIR JOBS
set -uo pipefail
build=$1 jobs=$2
tests=$(cd "$build/tests" && pwd) || exit 2
log=$(mktemp -d "${TMPDIR:-/tmp}/iicadj-isolated-XXXXXX") || exit 2
trap 'rm -rf "$log"' EXIT

# One run: a program and its arguments; its output is kept only when it fails.
run() {
    local out
    out=$(mktemp "$log/run-XXXXXX")
    if "$@" >"$out" 2>&1; then rm -f "$out"; else echo "FAILED: $*"; cat "$out"; return 1; fi
}
export -f run
export log

programs=()
for p in "$tests"/test_*; do
    [ -x "$p" ] && [ -f "$p" ] || continue
    case ${p##*/} in test_e2e_*) continue ;; esac
    programs+=("$p")
done

{
    for p in "${programs[@]}"; do
        printf '%s\0--gtest_shuffle\0--gtest_repeat=3\0--gtest_brief=1\0' "$p"
    done
} | xargs -0 -n 4 -P "$jobs" bash -c 'run "$@"' _
whole=$?

servers=$(cd "$build" && ctest -N -L server | sed -nE 's/.*[.](test_[a-z_0-9]+)$/\1/p' | sort -u)
{
    for p in "${programs[@]}"; do
        grep -qx "${p##*/}" <<<"$servers" && continue
        suite=""
        while IFS= read -r line; do
            case $line in
                " "*) name=${line#  }; name=${name%%  #*}
                      printf '%s\0--gtest_filter=%s%s\0--gtest_brief=1\0' "$p" "$suite" "$name" ;;
                *) suite=${line%%  #*} ;;
            esac
        done < <("$p" --gtest_list_tests)
    done
} | xargs -0 -n 3 -P "$jobs" bash -c 'run "$@"' _
alone=$?

if [ $whole -ne 0 ] || [ $alone -ne 0 ]; then
    echo "run-isolated: failures above"
    exit 1
fi
echo "run-isolated: every program whole three times shuffled, and every case alone, passed"
