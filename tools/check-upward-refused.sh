#!/usr/bin/env bash
# Shows the build refusing a room that reaches up the layers: a copy of the tree gets a call
# from the clock (os, the lowest room) into the screens' help box, declared by hand so no
# include gives it away, and its os room must not link; then the include itself, and the
# build's include check must stop. Only those two targets are built, in a copy configured
# without the tests, and the default target is shown to hold both.
# Usage: tools/check-upward-refused.sh [TREE]   (default: this tree)
set -uo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/iicadj-layers-XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

fail() { echo "check-upward-refused: $*"; [ -f "$work/out" ] && tail -20 "$work/out"; exit 1; }

# What a configure without tests, benchmarks and fuzzers reads.
mkdir "$work/tree"
for part in CMakeLists.txt cmake src tools demo packaging README.md LICENSE; do
    [ -e "$src/$part" ] && { cp -R "$src/$part" "$work/tree/" || exit 2; }
done
cd "$work/tree" || exit 2
# Unoptimised and without the shared precompiled header: two targets of one room are built.
cmake -S . -B b -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIICADJ_TESTS=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    >"$work/out" 2>&1 || fail "the copy does not configure"

# The default target builds the os room's link check and the include check.
ninja -C b -t query all >"$work/out" 2>&1 || fail "ninja cannot list the default target"
grep -q 'layers/libiicadj_os_layer\.so' "$work/out" || fail "the default target does not link the rooms on their own"
grep -q 'iicadj_includes' "$work/out" || fail "the default target does not check the includes"

clock=src/platform/os/clock.cpp
grep -q '^void delay_ms(unsigned ms) {$' "$clock" || fail "$clock has no delay_ms to put the call in"
sed -i 's/^void delay_ms(unsigned ms) {$/void draw_help_box();\nvoid delay_ms(unsigned ms) {\n    draw_help_box();/' "$clock"
if cmake --build b -t iicadj_os_layer >"$work/out" 2>&1; then fail "an upward call linked"; fi
grep -q "undefined reference to .draw_help_box()" "$work/out" || fail "the os room failed, but not for the upward call"

sed -i '1i #include "shell/screen/main_frame.h"' "$clock"
if cmake --build b -t iicadj_includes >"$work/out" 2>&1; then fail "an upward include passed the build"; fi
grep -q 'includes "shell/screen/main_frame.h": os may not include screen' "$work/out" ||
    fail "the include check failed, but not for the upward include"
echo "an upward call and an upward include both stop the build"
