#!/usr/bin/env bash
# What the real game costs while it has nothing to do: build/app/brimel in the main menu of a window
# on a private X server (Xvfb, Mesa's software renderer, 800 x 600 windowed) and as a dedicated
# server running the sample level without players. Prints, over the same measuring time:
#   menu uncapped  the frame rate cap out of reach ("refreshrate 1000"): the reference;
#   menu capped    the game's own settings (60 frames a second), beside the reference;
#   server         a dedicated server (-ds:) once its level runs.
# Frames a second come from the buffer swaps (scripts/swapclock.c), the share of a processor from
# the process's user and system time in /proc/<pid>/stat (all its threads). The game runs on a copy
# of the game folder and a temporary HOME; nothing of yours is touched.
#
# usage: scripts/idlecost.sh [seconds to measure, default 10]
# Environment: GAME (default build/app/brimel), DATA (default build/data), CPUS (a taskset list,
# default "0,1"), LP_NUM_THREADS (llvmpipe's threads, default 2).
# Needs: xvfb, a C compiler, python3.
set -euo pipefail
cd "$(dirname "$0")/.."
measure=${1:-10}
source scripts/timingsetup.sh
ticks=$(getconf CLK_TCK)

cputicks() {  # user + system clock ticks of the process
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

stop() {
  kill -TERM "$gpid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$gpid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$gpid" 2>/dev/null || true
  wait "$gpid" 2>/dev/null || true
  gpid=""
}

fresh() {
  rm -rf "$work/game" "$work/home"
  cp -r "$data" "$work/game"
  mkdir -p "$work/home"
  sed -i 's/^disableVideos=.*/disableVideos=1/' "$work/game/Brimel.ini"
}

measure() {  # measure <name> <swap file or empty>: prints frames a second and share of a processor
  local name=$1 swaps=$2 t0 t1 f0=0 f1=0 s0 s1
  s0=$(date +%s%N)
  t0=$(cputicks "$gpid")
  [[ -n $swaps ]] && f0=$(wc -l <"$swaps")
  sleep "$measure"
  t1=$(cputicks "$gpid")
  [[ -n $swaps ]] && f1=$(wc -l <"$swaps")
  s1=$(date +%s%N)
  python3 -c "
import sys
name, t0, t1, f0, f1, s0, s1, hz = sys.argv[1], *map(int, sys.argv[2:])
wall = (s1 - s0) / 1e9
core = (t1 - t0) / hz / wall * 100
fps = (f1 - f0) / wall
print(f'{name:15s} {fps:7.1f} frames/s  {core:6.1f} % of a processor')
print(f'{name} {core:.3f}', file=open('$work/cores', 'a'))
" "$name" "$t0" "$t1" "$f0" "$f1" "$s0" "$s1" "$ticks"
}

menu() {  # menu <name> <refresh rate or empty>
  local name=$1 rate=$2
  fresh
  if [[ -n $rate ]]; then
    sed -i '/^refreshrate/d' "$work/game/video-settings_w.txt"
    echo "refreshrate $rate" >>"$work/game/video-settings_w.txt"
  fi
  env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
      XDG_CACHE_HOME="$work/home/.cache" DISPLAY="$disp" SDL_AUDIODRIVER=dummy \
      LD_PRELOAD="$work/swapclock.so" FRAMETIMES_OUT="$work/$name.swaps" \
      taskset -c "$cpus" "$game" -gamedir:"$work/game" -windowed \
      >"$work/$name.stdout" 2>"$work/$name.stderr" &
  gpid=$!
  # The menu is up once the frames come: wait for the hundredth swap.
  for _ in $(seq 600); do
    [[ -s $work/$name.swaps && $(wc -l <"$work/$name.swaps") -ge 100 ]] && break
    kill -0 "$gpid" 2>/dev/null || { echo "$name: the game ended early"; return 1; }
    sleep 0.1
  done
  measure "$name" "$work/$name.swaps"
  stop
}

server() {
  fresh
  env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
      XDG_CACHE_HOME="$work/home/.cache" SDL_AUDIODRIVER=dummy \
      taskset -c "$cpus" "$game" -gamedir:"$work/game" -ds:idle -lfi \
      >"$work/server.stdout" 2>"$work/server.stderr" </dev/null &
  gpid=$!
  for _ in $(seq 600); do
    grep -q "game second 5 " "$work/server.stdout" 2>/dev/null && break
    kill -0 "$gpid" 2>/dev/null || { echo "server: the game ended early"; return 1; }
    sleep 0.1
  done
  measure server ""
  stop
}

echo "load: $(uptime)"
echo "cpus $cpus, llvmpipe threads $LP_NUM_THREADS, ${measure}s each"
menu "menu uncapped" 1000
menu "menu capped" ""
server
python3 - "$work/cores" <<'PY'
import sys
core = dict(line.rsplit(" ", 1) for line in open(sys.argv[1]).read().splitlines())
ref = float(core["menu uncapped"])
for name in ("menu capped", "server"):
    print(f"{name} / menu uncapped processor share: {float(core[name]) / ref:.3f}")
PY
