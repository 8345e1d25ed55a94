#!/usr/bin/env bash
# Times the frames of the real game in a window: runs build/app/brimel on a private X server
# (Xvfb, Mesa's software renderer) with the sample level and both parties fighting
# ('-rf:scripts\battle.script'), 800 x 600 windowed, and records the moment of every buffer swap
# through a small preloaded library. Prints the median and the 95th percentile of the time between
# swaps, beside the 16.7 ms frame budget, for two runs:
#   uncapped  the frame rate cap raised out of reach ("refreshrate 1000"): what a frame costs;
#   capped    the game's own settings (60 frames a second): what a player sees.
# The game runs on a copy of the game folder and a temporary HOME; nothing of yours is touched.
#
# usage: scripts/frametimes.sh [seconds to measure, default 20] [game seconds of the level before, default 25]
# Environment: GAME (default build/app/brimel), DATA (default build/data), CPUS (a taskset list,
# default "0,1": two processors), LP_NUM_THREADS (llvmpipe's threads, default 2), MAIN_CPU (a
# processor to pin the game's main thread alone to once the level runs, the other threads keeping CPUS;
# default none: nothing pinned).
# Needs: xvfb, a C compiler, python3.
set -euo pipefail
cd "$(dirname "$0")/.."
measure=${1:-20}
before=${2:-25}
source scripts/timingsetup.sh

run() {  # run <name> <refresh rate or empty>
  local name=$1 rate=$2
  rm -rf "$work/game" "$work/home"
  cp -r "$data" "$work/game"
  mkdir -p "$work/home"
  if [[ -n $rate ]]; then
    sed -i '/^refreshrate/d' "$work/game/video-settings_w.txt"
    echo "refreshrate $rate" >>"$work/game/video-settings_w.txt"
  fi
  env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
      XDG_CACHE_HOME="$work/home/.cache" DISPLAY="$disp" SDL_AUDIODRIVER=dummy \
      LD_PRELOAD="$work/swapclock.so" FRAMETIMES_OUT="$work/$name.swaps" \
      taskset -c "$cpus" "$game" -gamedir:"$work/game" -windowed '-rf:scripts\battle.script' \
      >"$work/$name.stdout" 2>"$work/$name.stderr" &
  gpid=$!
  # The fight runs once the level has run a while: wait for its game-time line.
  for _ in $(seq 3000); do
    grep -q "game second $before " "$work/$name.stdout" 2>/dev/null && break
    kill -0 "$gpid" 2>/dev/null || { echo "$name: the game ended early"; return 1; }
    sleep 0.1
  done
  # The main thread's id is the process's; the threads it made before (the renderer's) keep theirs.
  [[ -n ${MAIN_CPU:-} ]] && taskset -p -c "$MAIN_CPU" "$gpid" >/dev/null
  local from
  from=$(wc -l <"$work/$name.swaps")
  sleep "$measure"
  cp "$work/$name.swaps" "$work/$name.measured"
  kill -TERM "$gpid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$gpid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$gpid" 2>/dev/null || true
  wait "$gpid" 2>/dev/null || true
  gpid=""
  python3 - "$name" "$work/$name.measured" "$from" <<'PY'
import sys
name, path, start = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = [int(line) for line in open(path) if line.strip()][start:]
gaps = sorted((b - a) / 1e6 for a, b in zip(times, times[1:]))
if len(gaps) < 10:
    print(f"{name}: only {len(gaps)} frames measured"); sys.exit(1)
def pct(p):
    return gaps[min(len(gaps) - 1, int(p / 100 * len(gaps)))]
budget = 1000 / 60
print(f"{name:9s} frames {len(gaps):5d}  p50 {pct(50):6.2f} ms ({pct(50) / budget:4.2f}x budget)"
      f"  p95 {pct(95):6.2f} ms ({pct(95) / budget:4.2f}x budget)  budget {budget:.1f} ms")
PY
}

echo "load: $(uptime)"
echo "cpus $cpus${MAIN_CPU:+ (main thread on $MAIN_CPU)}, llvmpipe threads $LP_NUM_THREADS, measured ${measure}s from the level's game second ${before}"
run uncapped 1000
run capped ""
