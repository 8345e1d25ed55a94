#!/usr/bin/env bash
# A network game end to end: a dedicated server and two window clients (each under its own Xvfb
# display, with its own HOME and XDG folders and its own UDP port) play the sample level with the
# computer player on, the clients talking to the server through the loss-and-delay relay
# (build/tools/zq_udprelay). The server logs its state hashes every 250 ticks into its messages;
# each client logs its own beside the host's at the same point of the host's messages (a client's
# clock and tick follow the host's frames, so both are at the same tick). The run fails on a client
# whose resource networks differ from the host's (with -strict also its shared state: the objects the
# host mirrors, by host number, and the networks; commands/session/sharedstate.h), a desync, an error
# box, a client that left, or a wait that ran out. The whole state (the save's blocks) cannot be
# equal on a client (its own records, opsids, counters, random draws, grids and client script): the
# run names the blocks that differ at the first ticks, for information. Waits are on log lines,
# never fixed sleeps.
#
# usage: scripts/netplay-e2e.sh [-build DIR] [-ticks N] [-loss PERCENT] [-delay MS] [-minutes M]
#                               [-rejoin] [-keep DIR] [-dumps] [-strict]
#   -ticks N     game ticks of 40 ms the clients must have compared (default 3000: 2 minutes)
#   -minutes M   instead: play on for M minutes of wall-clock time (the soak run)
#   -rejoin      between games the second client is killed and a new one joins the next game
#   -keep DIR    the run's folders and logs go there (default: a temporary folder, removed)
#   -dumps       host and clients also log their whole state at each compared tick ("[dump]" lines)
#   -strict      a shared state that differs from the host's fails the run (without: it is reported,
#                and only the resource networks, desyncs, error boxes and players that left fail it)
# Needs: Xvfb. Prints a summary: compared ticks, equal hashes, errors, server RSS at start and end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
ticks=3000
loss=5
delay=20
minutes=0
rejoin=0
keep=
dumps=
strict=0
while [[ $# -gt 0 ]]; do
  case $1 in
    -build) build=$(cd "$2" && pwd); shift 2 ;;
    -ticks) ticks=$2; shift 2 ;;
    -loss) loss=$2; shift 2 ;;
    -delay) delay=$2; shift 2 ;;
    -minutes) minutes=$2; shift 2 ;;
    -rejoin) rejoin=1; shift ;;
    -keep) keep=$2; shift 2 ;;
    -dumps) dumps=hashDumps=1; shift ;;
    -strict) strict=1; shift ;;
    *) sed -n 2,21p "$0"; exit 2 ;;
  esac
done
game=$build/app/brimel
relay=$build/tools/zq_udprelay
data=$build/data
for f in "$game" "$relay" "$data/Brimel.ini"; do
  [[ -e $f ]] || { echo "netplay-e2e: $f is missing (build the game, zq_udprelay and gamedata)"; exit 1; }
done
command -v Xvfb >/dev/null || { echo "netplay-e2e: Xvfb is missing"; exit 1; }

if [[ -n $keep ]]; then work=$keep; mkdir -p "$work"; else work=$(mktemp -d); fi
pids=()
cleanup() {
  local status=$?
  [[ -n ${server_in:-} ]] && { echo "quit" >&7 || true; }
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  local end=$((SECONDS + 10))
  for pid in "${pids[@]}"; do
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < end)); do sleep 0.2; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [[ -z $keep ]] && rm -rf "$work"
  exit $status
}
trap cleanup EXIT

fail() { echo "netplay-e2e: FAIL: $*"; for f in "$work"/*.log; do echo "--- $f (tail)"; tail -n 15 "$f"; done; exit 1; }

# Waits until the file has a line matching the pattern (grep -E), at most the seconds given.
wait_for() {
  local file=$1 pattern=$2 seconds=$3 what=$4
  local end=$((SECONDS + seconds))
  until [[ -f $file ]] && grep -qE -- "$pattern" "$file"; do
    ((SECONDS < end)) || fail "no '$what' within $seconds s ($file)"
    sleep 0.2  # the poll interval of the log file

  done
}

free_port() { python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A player's folders: HOME, XDG folders and the settings with its own UDP port.
make_home() {
  local name=$1 port=$2 extra=$3
  local home=$work/$name
  mkdir -p "$home/.local/share/Brimel" "$home/.config" "$home/.cache"
  python3 - "$data/Brimel.ini" "$home/.local/share/Brimel/Brimel.ini" "$port" "$extra" <<'EOF'
import sys
source, target, port, extra = sys.argv[1:5]
keys = {"portUdp": port, "onlineChecks": "0", "masterServer": "127.0.0.1:1", "hashEvery": "250"}
for pair in filter(None, extra.split(",")):
    k, v = pair.split("=", 1)
    keys[k] = v
lines = open(source, encoding="latin-1").read().splitlines()
out, section, done = [], None, set()
def flush_keys():
    for k, v in keys.items():
        if k not in done:
            out.append(f"{k}={v}")
            done.add(k)
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        if section == "multiplayer":
            flush_keys()
        section = stripped[1:-1].strip().lower()
        out.append(line)
        continue
    if section == "multiplayer" and "=" in stripped and stripped.split("=", 1)[0].strip() in keys:
        k = stripped.split("=", 1)[0].strip()
        out.append(f"{k}={keys[k]}")
        done.add(k)
        continue
    out.append(line)
if section == "multiplayer":
    flush_keys()
if len(done) < len(keys):
    out.append("[MultiPlayer]")
    flush_keys()
open(target, "w", encoding="latin-1").write("\n".join(out) + "\n")
EOF
  echo "$home"
}

player_env() {
  local home=$1
  echo HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home" SDL_AUDIODRIVER=dummy
}

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# ---- the server ----
server_port=$(free_port)
server_home=$(make_home server "$server_port" "startPlayers=2${dumps:+,$dumps}")
server_in=$work/server.in
mkfifo "$server_in"
(cd "$data" && exec env $(player_env "$server_home") "$game" -gamedir:"$data" -ds:e2e -nosound -lfi \
  <"$server_in" >"$work/server.log" 2>"$work/server.err") &
server_pid=$!
pids+=("$server_pid")
exec 7>"$server_in"
server_log=$server_home/.local/share/Brimel/log.txt
wait_for "$work/server.log" "Starting map" 120 "the server's first level"
# The computer player of party 2 plays every level the server starts from now on.
echo "dbgsetvar(544, 1);" >&7
rss_start=$(rss_kb "$server_pid")

# ---- the relay ----
"$relay" -target:"$server_port" -loss:"$loss" -delay:"$delay" -seed:7 >"$work/relay.log" 2>&1 &
pids+=("$!")
wait_for "$work/relay.log" "zq_udprelay: port [0-9]+" 10 "the relay's port"
relay_port=$(grep -oE "port [0-9]+" "$work/relay.log" | head -1 | cut -d' ' -f2)

# ---- the clients ----
start_client() {
  local n=$1 port=${2:-$relay_port} extra=${3:-$dumps}
  local display=$(( 100 + (RANDOM % 300) * 2 + n ))
  while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 2)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb$n.log" 2>&1 &
  pids+=("$!")
  local end=$((SECONDS + 20))
  until [[ -e /tmp/.X11-unix/X$display ]]; do
    ((SECONDS < end)) || fail "Xvfb :$display did not start"
    sleep 0.1  # the poll interval of the display socket
  done
  local home
  home=$(make_home "client$n" "$(free_port)" "$extra")
  (cd "$data" && exec env $(player_env "$home") DISPLAY=":$display" "$game" -gamedir:"$data" -windowed -nosound -lfi \
    -xfjs:127.0.0.1:"$port" >"$work/client$n.log" 2>"$work/client$n.err") &
  local pid=$!
  pids+=("$pid")
  eval "client${n}_pid=$pid"
  eval "client${n}_log=$home/.local/share/Brimel/log.txt"
}
start_client 1
start_client 2

wait_for "$work/server.log" "Start session '.*' has been requested" 180 "the start of the session's game"
for n in 1 2; do
  eval "log=\$client${n}_log"
  wait_for "$log" "menu: menu_switchToInGameMenu" 180 "client $n in the level"
done

# ---- a join that cannot arrive ----
# Through a relay that passes the session query but drops every datagram of the game's sessions,
# a client finds the session, gets no player slot and gives up after its join timeout with a line
# naming the host and the time, leaving the session; the running game is not touched.
"$relay" -target:"$server_port" -dropservice:255 -seed:9 >"$work/relay-cut.log" 2>&1 &
pids+=("$!")
wait_for "$work/relay-cut.log" "zq_udprelay: port [0-9]+" 10 "the cut relay's port"
cut_port=$(grep -oE "port [0-9]+" "$work/relay-cut.log" | head -1 | cut -d' ' -f2)
start_client 9 "$cut_port" "joinTimeout=3000"
wait_for "$client9_log" "no player slot from the host at 127.0.0.1:$cut_port within 3000 ms: the join is given up" 90 \
  "client 9 giving up its join"
end=$((SECONDS + 10))
until sed -n '/the join is given up/,$p' "$client9_log" | grep -q "css_quit"; do
  ((SECONDS < end)) || fail "client 9 did not leave the session it could not join"
  sleep 0.2  # the poll interval of the log file
done
kill -0 "$client9_pid" 2>/dev/null || fail "client 9 ended after its join was given up"
kill "$client9_pid" 2>/dev/null || true
echo "netplay-e2e: a join that cannot arrive is given up after 3 s"

# ---- the game ----
last_tick() { grep -oE "\[hash\] client tick [0-9]+" "$1" 2>/dev/null | tail -1 | awk '{print $4}'; }
if ((minutes > 0)); then
  end=$((SECONDS + minutes * 60))
  rejoined=0
  while ((SECONDS < end)); do
    if ((rejoin && !rejoined && SECONDS > end - minutes * 30)); then
      # Half-way: the second client is killed; a new one joins while the game runs and must be
      # told to wait in the lobby, with nobody's game restarted.
      kill "$client2_pid" 2>/dev/null || true
      starts_before=$(grep -cE "Start session '.*' has been requested" "$work/server.log" || true)
      start_client 3
      wait_for "$client3_log" "The session is in a game" 180 "client 3 told to wait in the lobby"
      starts_after=$(grep -cE "Start session '.*' has been requested" "$work/server.log" || true)
      ((starts_after == starts_before)) || fail "a joiner restarted the game"
      client2_pid=$client3_pid
      client2_log=$client1_log  # the waiting client compares nothing: client 1 is checked twice
      rejoined=1
    fi
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended"
    sleep 5  # the soak's pace of checks
  done
else
  for n in 1 2; do
    eval "log=\$client${n}_log"
    end=$((SECONDS + ticks / 25 * 4 + 300))
    until [[ $(last_tick "$log") -ge $ticks ]] 2>/dev/null; do
      ((SECONDS < end)) || fail "client $n compared no hash at tick $ticks or later"
      kill -0 "$server_pid" 2>/dev/null || fail "the server ended"
      eval "pid=\$client${n}_pid"
      kill -0 "$pid" 2>/dev/null || fail "client $n ended"
      sleep 1  # the poll interval of the client's log
    done
  done
fi
rss_end=$(rss_kb "$server_pid")

# The blocks that differ at the first few ticks both sides logged ("[hash] blocks <side> <tick> ...").
first_blocks() {
  python3 - "$1" "$2" <<'EOF2'
import re, sys
def blocks(path, side):
    out = {}
    for line in open(path, encoding="latin-1", errors="replace"):
        m = re.search(r"\[hash\] blocks " + side + r" (\d+) (.*)", line)
        if m:
            out[int(m.group(1))] = dict(p.rsplit("=", 1) for p in m.group(2).split())
    return out
host, client = blocks(sys.argv[1], "host"), blocks(sys.argv[2], "client")
shown = 0
for tick in sorted(set(host) & set(client)):
    differ = [name for name in host[tick] if client[tick].get(name) != host[tick][name]]
    if differ and shown < 3:
        print(f"  tick {tick}: {' '.join(differ)}")
        shown += 1
EOF2
}

# ---- the checks ----
status=0
host_ticks=$(grep -cE "\[hash\] host tick" "$server_log" || true)
echo "netplay-e2e: server hashes logged: $host_ticks; server RSS start ${rss_start} kB end ${rss_end} kB"
for n in 1 2; do
  eval "log=\$client${n}_log"
  eval "pid=\$client${n}_pid"
  compared=$(grep -cE "\[hash\] client tick" "$log" || true)
  nets_equal=$(grep -cE "\[hash\] client tick.*networks equal" "$log" || true)
  states_equal=$(grep -cE "\[hash\] client tick.*shared state equal" "$log" || true)
  desyncs=$(grep -cE "\[E\] desync" "$log" || true)
  boxes=$(grep -cE "\[messagebox\]" "$log" || true)
  errors=$(grep -cE "\[E\]" "$log" || true)
  echo "netplay-e2e: client $n: compared $compared ticks, networks equal $nets_equal, shared state equal $states_equal," \
       "desyncs $desyncs, error boxes $boxes, error lines $errors"
  ((compared > 0)) || { echo "netplay-e2e: client $n compared no hash"; status=1; }
  ((nets_equal == compared)) || { echo "netplay-e2e: client $n: resource networks differ"; status=1; }
  if ((states_equal != compared)); then
    echo "netplay-e2e: client $n: the shared state differs from the host's"
    ((strict == 0)) || status=1
  fi
  echo "netplay-e2e: client $n: whole-state blocks that differ (a client's own records; not compared):"
  first_blocks "$server_log" "$log"
  ((desyncs == 0 && boxes == 0)) || status=1
  kill -0 "$pid" 2>/dev/null || { echo "netplay-e2e: client $n has ended"; status=1; }
done
server_boxes=$(grep -cE "\[messagebox\]" "$server_log" || true)
left=$(grep -cE "has left the session|lost the host's world" "$work/server.log" || true)
fight=$(grep -cE "skirmish1: party 2 attacks" "$server_log" || true)
echo "netplay-e2e: server: error boxes $server_boxes, players left $left, party 2 attacked $fight"
((server_boxes == 0 && fight > 0)) || status=1
((minutes > 0 || left == 0)) || status=1
((status == 0)) && echo "netplay-e2e: PASS" || echo "netplay-e2e: FAIL"
exit $status
