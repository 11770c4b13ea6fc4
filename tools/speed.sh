#!/usr/bin/env bash
# Speed report for the bench at a fixed depth (default 5):
#
#   tools/speed.sh [BUILD_DIR]        (or `make speed`, which builds Release first)
#   SPEED_DEPTH=N                     bench depth, default 5
#   SPEED_TOP=N                       functions listed from the profile, default 12 (0: none)
#
# 1. Instructions per node: `orv-bench DEPTH` runs once under
#    `valgrind --tool=callgrind --collect-atstart=no --toggle-collect='orv::Orv::run()'`,
#    so only instructions executed inside the engine's search entry point (the
#    body a game move runs: per-search clearing, iterative deepening, alpha-beta,
#    quiescence, evaluation) are counted. Table loading, FEN set-up, output and
#    process start are outside the window. The count is divided by the bench's
#    own "Nodes searched" total. The search reads no clock for its decisions at a
#    fixed depth, so the same binary gives the same count on every run.
#    The profile is kept in BUILD_DIR/speed/callgrind.out for callgrind_annotate.
# 2. Nodes per second: one plain run of `orv-bench DEPTH` (wall clock, noisy on a
#    shared machine).
# 2b. Threads: `orv-bench --threads 1` and `--threads 2` to SPEED_TTD_DEPTH
#    (default 8) back to back: nodes/second of each (every thread's nodes) and
#    the time to reach that depth over the bench positions, 1 thread over 2.
#    Both runs share the machine with whatever else runs: on a busy machine
#    the second thread has no core of its own and the ratio shows it.
# 3. Perft: start-position perft 6 by `orv-perft 6` and by Debian's stockfish
#    (`go perft 6`), run back to back and each timed as a whole process
#    (start-up included for both), with the ratio orv / stockfish.
# 4. Hash sizes, only with SPEED_HASH=1 (it takes about 40 s; SPEED_HASH=only
#    runs this section alone): one `orv` process through UCI, for each size
#    of SPEED_HASH_SIZES (default 16 256 1024 4096 MB): `setoption name Hash`,
#    `isready` timed to its `readyok` (the time to make the table ready), then
#    `go movetime SPEED_HASH_MS` (default 4000) from one middlegame position:
#    depth, nodes and nodes/second of the last info line, and the page faults
#    the process took during the search. Then the same for stockfish (its
#    `readyok` time is the time it takes to clear its table). Threads:
#    SPEED_HASH_THREADS (default 1) for both.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
depth=${SPEED_DEPTH:-5}
ttd_depth=${SPEED_TTD_DEPTH:-8}
top=${SPEED_TOP:-12}
rundir=$build/run
outdir=$build/speed
stockfish=/usr/games/stockfish

for exe in orv-bench orv-perft; do
  [ -x "$build/$exe" ] || { echo "speed: $build/$exe is missing; build first (make speed builds it)" >&2; exit 2; }
done
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  apt-get install -y valgrind >/dev/null
fi
[ -x "$stockfish" ] || apt-get install -y stockfish >/dev/null
mkdir -p "$outdir"

now_ms() { date +%s%3N; }
hash_mode=${SPEED_HASH:-0}
hash_sizes=${SPEED_HASH_SIZES:-16 256 1024 4096}
hash_ms=${SPEED_HASH_MS:-4000}
hash_threads=${SPEED_HASH_THREADS:-1}

# --- 4. Hash sizes (SPEED_HASH=1) ------------------------------------------------
# One engine process over every size in turn: `setoption name Hash value N`,
# `isready` timed to its `readyok`, then `go movetime` from one middlegame
# position; the last info line's nodes and nps, and the page faults the
# process took during the search (minor faults from /proc/PID/stat).
hash_fen='r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R b KQkq - 0 8'
hash_minflt() { awk '{ sub(/^.*\) /, ""); print $8 }' "/proc/$1/stat"; }
# hash_run LABEL DIR COMMAND...: one line per size in $hash_sizes.
hash_run() {
  local label=$1 dir=$2 line t0 t1 f0 f1 info n
  shift 2
  coproc HASH_ENGINE { cd "$dir" && exec "$@" 2>/dev/null; }
  local pid=$HASH_ENGINE_PID in=${HASH_ENGINE[1]} out=${HASH_ENGINE[0]}
  printf 'uci\n' >&"$in"
  while read -r -t 30 line <&"$out" && [ "$line" != uciok ]; do :; done
  printf 'setoption name OwnBook value false\nsetoption name Threads value %s\n' "$hash_threads" >&"$in"
  for n in $hash_sizes; do
    t0=$(now_ms)
    printf 'setoption name Hash value %s\nisready\n' "$n" >&"$in"
    while read -r -t 120 line <&"$out" && [ "$line" != readyok ]; do :; done
    t1=$(now_ms)
    printf 'ucinewgame\nposition fen %s\n' "$hash_fen" >&"$in"
    printf 'isready\n' >&"$in"
    while read -r -t 120 line <&"$out" && [ "$line" != readyok ]; do :; done
    f0=$(hash_minflt "$pid")
    printf 'go movetime %s\n' "$hash_ms" >&"$in"
    info=
    while read -r -t 120 line <&"$out"; do
      case $line in
        bestmove*) break ;;
        *" nps "*) info=$line ;;
      esac
    done
    f1=$(hash_minflt "$pid")
    awk -v l="$label" -v n="$n" -v r=$((t1 - t0)) -v f=$((f1 - f0)) -v info="$info" 'BEGIN {
      k = split(info, w, " "); d = "?"; nodes = "?"; nps = "?"
      for (i = 1; i < k; ++i) {
        if (w[i] == "depth") d = w[i + 1]
        if (w[i] == "nodes") nodes = w[i + 1]
        if (w[i] == "nps") nps = w[i + 1]
      }
      printf "  %-9s Hash %5d  readyok %6d ms  depth %3s  nodes %10s  nodes/s %9s  faults %8d\n", l, n, r, d, nodes, nps, f
    }'
  done
  printf 'quit\n' >&"$in"
  wait "$pid" 2>/dev/null || true
}

if [ "$hash_mode" != 0 ] && [ ! -x "$build/orv" ]; then
  echo "speed: $build/orv is missing; build first (make speed builds it)" >&2
  exit 2
fi
if [ "$hash_mode" = only ]; then
  echo "hash sizes, go movetime $hash_ms, $hash_threads thread(s), load $(cut -d' ' -f1-3 /proc/loadavg)"
  hash_run orv "$rundir" ../orv
  hash_run stockfish "$rundir" "$stockfish"
  exit 0
fi

# --- 1. instructions per node ------------------------------------------------
cg=$outdir/callgrind.out
(cd "$rundir" && valgrind --tool=callgrind --callgrind-out-file="$cg" \
  --collect-atstart=no --toggle-collect='orv::Orv::run()' \
  ../orv-bench "$depth" >"$outdir/bench-callgrind.txt" 2>"$outdir/valgrind.log")
cg_nodes=$(awk '/^Nodes searched:/ {print $3}' "$outdir/bench-callgrind.txt")
instructions=$(awk '/^summary:/ {print $2}' "$cg")
[ -n "$cg_nodes" ] && [ -n "$instructions" ] || { echo "speed: callgrind run gave no totals" >&2; exit 1; }

# --- 2. nodes per second ------------------------------------------------------
plain=$(cd "$rundir" && ../orv-bench "$depth")
nodes=$(awk '/^Nodes searched:/ {print $3}' <<<"$plain")
nps=$(awk '/^Nodes\/second:/ {print $2}' <<<"$plain")

# --- 2b. one and two threads ----------------------------------------------------
one=$(cd "$rundir" && ../orv-bench --threads 1 "$ttd_depth")
two=$(cd "$rundir" && ../orv-bench --threads 2 "$ttd_depth")
one_ms=$(awk '/^Total time \(ms\):/ {print $4}' <<<"$one")
two_ms=$(awk '/^Total time \(ms\):/ {print $4}' <<<"$two")
one_nps=$(awk '/^Nodes\/second:/ {print $2}' <<<"$one")
two_nps=$(awk '/^Nodes\/second:/ {print $2}' <<<"$two")

# --- 3. perft 6 beside stockfish -----------------------------------------------
t0=$(now_ms)
orv_perft=$(cd "$rundir" && ../orv-perft 6 | awk '/^Nodes searched:/ {print $3}')
t1=$(now_ms)
sf_perft=$(printf 'position startpos\ngo perft 6\nquit\n' | "$stockfish" | awk '/^Nodes searched:/ {print $3}')
t2=$(now_ms)
orv_ms=$((t1 - t0))
sf_ms=$((t2 - t1))

echo "bench depth $depth"
echo "  nodes searched           $cg_nodes"
echo "  instructions in search   $instructions"
awk -v i="$instructions" -v n="$cg_nodes" 'BEGIN { printf "  instructions per node    %.1f\n", i / n }'
echo "  nodes/second (plain run) $nps"
[ "$nodes" = "$cg_nodes" ] || echo "  WARNING: plain run searched $nodes nodes, callgrind run $cg_nodes"
echo "threads, bench depth $ttd_depth ($(nproc) hardware threads)"
echo "  nodes/second, 1 thread   $one_nps"
echo "  nodes/second, 2 threads  $two_nps"
echo "  time to depth, 1 thread  $one_ms ms"
echo "  time to depth, 2 threads $two_ms ms"
awk -v a="$one_ms" -v b="$two_ms" 'BEGIN { r = 0; if (b > 0) r = a / b; printf "  time-to-depth ratio 1/2  %.2f\n", r }'
echo "perft 6 (start position)"
echo "  orv-perft   $orv_ms ms  ($orv_perft nodes)"
echo "  stockfish   $sf_ms ms  ($sf_perft nodes)"
awk -v o="$orv_ms" -v s="$sf_ms" 'BEGIN { r = 0; if (s > 0) r = o / s; printf "  ratio orv/stockfish %.2f\n", r }'
[ "$orv_perft" = "$sf_perft" ] || echo "  WARNING: perft counts differ"
if [ "$hash_mode" = 1 ]; then
  echo "hash sizes, go movetime $hash_ms, $hash_threads thread(s), load $(cut -d' ' -f1-3 /proc/loadavg)"
  hash_run orv "$rundir" ../orv
  hash_run stockfish "$rundir" "$stockfish"
fi
if [ "$top" -gt 0 ]; then
  echo "profile (self instructions, top $top; full: callgrind_annotate $cg)"
  callgrind_annotate "$cg" 2>/dev/null |
    awk '/^ *[0-9,]+ \( *[0-9.]+%\)  / && !/PROGRAM TOTALS/' | head -n "$top" |
    sed -e 's/ \[[^]]*\]$//' -e 's/???://' -e 's/^/  /'
fi
