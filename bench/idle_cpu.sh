#!/usr/bin/env bash
# Idle CPU of iicadj at the menu bar: run it in a detached 80x25 tmux session, wait for the
# main screen, then read utime+stime from /proc over SECONDS_IDLE seconds (default 10).
set -euo pipefail
bin=${1:-build/iicadj}
seconds=${SECONDS_IDLE:-10}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
sock="iicadj-idle-$$"
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
demo="$(dirname "$bin")/demo"
[ -f "$demo/MNT.WRK" ] && cp -r "$demo"/. "$work"/
printf 'set -g default-terminal tmux-256color\nset -g status off\n' > "$work/tmux.conf"
LC_ALL=C.UTF-8 tmux -L "$sock" -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s main \
  "cd '$work' && sh -c 'echo \$\$ > iicadj.pid; exec \"$bin\" --simulate'; sleep 600"
for _ in $(seq 1 100); do
  tmux -L "$sock" capture-pane -p -t main | grep -q 'MENU Select' && break
  tmux -L "$sock" capture-pane -p -t main | grep -q "Can't Open" && tmux -L "$sock" send-keys -t main Enter
  sleep 0.1
done
pid=$(cat "$work/iicadj.pid")
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks "$pid")
sleep "$seconds"
t1=$(ticks "$pid")
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle CPU at the menu bar: %d ticks in %d s = %.2f %% of one core\n", d, s, 100 * d / hz / s }'
