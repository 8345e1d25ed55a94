#!/usr/bin/env bash
# The network soak run (not part of CI): the end-to-end game of scripts/netplay-e2e.sh for 30
# minutes through 5 % loss and 20 ms delay each way; half-way the second client is killed and a
# new one joins the running game (it must wait in the lobby; nobody's game restarts). Prints the
# server's RSS at start and end, the hash comparisons and the error counts.
#
# usage: scripts/soak-netplay.sh [-build DIR] [-minutes M] [-keep DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
args=(-minutes 30 -rejoin -loss 5 -delay 20)
while [[ $# -gt 0 ]]; do
  case $1 in
    -build|-keep) args+=("$1" "$2"); shift 2 ;;
    -minutes) args+=(-minutes "$2"); shift 2 ;;
    *) sed -n 2,8p "$0"; exit 2 ;;
  esac
done
exec "$here/netplay-e2e.sh" "${args[@]}"
