#!/usr/bin/env bash
# Prints Debian stockfish's perft count for a FEN and depth, and orv-perft's,
# side by side: the oracle the board's committed perft counts were checked with.
#   tools/perft_oracle.sh DEPTH "FEN"
set -euo pipefail
depth=$1; fen=$2
here=$(cd "$(dirname "$0")/.." && pwd)
command -v /usr/games/stockfish >/dev/null || apt-get install -y stockfish >/dev/null
sf=$( (echo "position fen $fen"; echo "go perft $depth"; sleep 0.2) | /usr/games/stockfish | awk '/^Nodes searched/ {print $3}')
orv=$(cd "$here/build/run" && ../orv-perft "$depth" $fen | awk '/^Nodes searched/ {print $3}')
echo "stockfish $sf orv $orv $([ "$sf" = "$orv" ] && echo same || echo DIFFERENT)"
