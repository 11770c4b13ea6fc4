#!/usr/bin/env bash
# Chess960 perft against Debian stockfish (UCI_Chess960 on), position by
# position, with both programs' times:
#   tools/perft960_oracle.sh DEPTH FIRST LAST [CORE]   start positions FIRST..LAST
#   tools/perft960_oracle.sh DEPTH - - [CORE] < FENS   one FEN a line
# Prints "N|FEN stockfish COUNT SECONDS orv COUNT SECONDS same|DIFFERENT" per
# position and a summary line; the exit status is 1 when any count differs.
set -euo pipefail
depth=$1; first=$2; last=$3; core=${4:-13}
here=$(cd "$(dirname "$0")/.." && pwd)
command -v /usr/games/stockfish >/dev/null || apt-get install -y stockfish >/dev/null
cd "$here/build/run"
fens() {
  if [ "$first" = - ]; then cat; else
    # The start positions by their standard numbers, computed here on their
    # own (not by Orv) so that the numbering is checked too.
    python3 - "$first" "$last" <<'PY'
import sys
knights = [(0,1),(0,2),(0,3),(0,4),(1,2),(1,3),(1,4),(2,3),(2,4),(3,4)]
for n in range(int(sys.argv[1]), int(sys.argv[2]) + 1):
    r = [None] * 8; k = n
    r[2 * (k % 4) + 1] = 'B'; k //= 4
    r[2 * (k % 4)] = 'B'; k //= 4
    free = [i for i in range(8) if r[i] is None]; r[free[k % 6]] = 'Q'; k //= 6
    free = [i for i in range(8) if r[i] is None]
    a, b = knights[k]; r[free[a]] = r[free[b]] = 'N'
    for i, p in zip([i for i in range(8) if r[i] is None], 'RKR'): r[i] = p
    w = ''.join(r)
    print(n, w.lower() + '/pppppppp/8/8/8/8/PPPPPPPP/' + w + ' w KQkq - 0 1')
PY
  fi
}
differ=0; total=0; sfsum=0; orvsum=0
while read -r name rest; do
  if [ "$first" = - ]; then fen="$name $rest"; name="fen"; else fen=$rest; fi
  t0=$(date +%s.%N)
  sf=$( (echo "setoption name UCI_Chess960 value true"; echo "position fen $fen"; echo "go perft $depth"; echo "isready") |
        taskset -c "$core" /usr/games/stockfish 2>/dev/null | awk '/^Nodes searched/ {print $3}')
  t1=$(date +%s.%N)
  orv=$(taskset -c "$core" ../orv-perft --chess960 "$depth" $fen 2>&1 | awk '/^Nodes searched/ {print $3}' || true)
  t2=$(date +%s.%N)
  sft=$(echo "$t1 - $t0" | bc); orvt=$(echo "$t2 - $t1" | bc)
  sfsum=$(echo "$sfsum + $sft" | bc); orvsum=$(echo "$orvsum + $orvt" | bc)
  verdict=same; [ "$sf" = "$orv" ] || { verdict=DIFFERENT; differ=$((differ + 1)); }
  total=$((total + 1))
  echo "$name|$fen stockfish $sf $sft orv $orv $orvt $verdict"
done < <(fens)
echo "positions $total differing $differ depth $depth seconds stockfish $sfsum orv $orvsum"
[ "$differ" -eq 0 ]
