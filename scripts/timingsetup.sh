# Sourced by the timing scripts (frametimes.sh, idlecost.sh): the game, its folder, the processors
# and llvmpipe's threads from the environment; a temporary folder that goes at exit together with
# the game (gpid) and the private X server (xpid); the swap clock (scripts/swapclock.c, which writes
# the moment of every buffer swap) built into it; and the X server started on a free display ($disp).
game=$(realpath "${GAME:-build/app/brimel}")
data=$(realpath "${DATA:-build/data}")
cpus=${CPUS:-0,1}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}

work=$(mktemp -d)
xpid=""
gpid=""
cleanup() {
  [[ -n $gpid ]] && kill "$gpid" 2>/dev/null || true
  [[ -n $xpid ]] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -shared -fPIC -o "$work/swapclock.so" scripts/swapclock.c -ldl

disp=:$(( 200 + RANDOM % 300 ))
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X${disp#:} ]] && break
  sleep 0.1
done
