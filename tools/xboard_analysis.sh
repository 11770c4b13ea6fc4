#!/usr/bin/env bash
# An analysis session through the real xboard GUI, headless. xboard sets up a
# position with Black to move in Orv (edit mode), starts its analysis in
# Analyze File mode and plays the moves of a short game into it, one every
# SECONDS. Fails unless Orv printed thinking lines for every position of the
# game and never a move or an error.
#
#   tools/xboard_analysis.sh [SECONDS]      # default 2 seconds per position
#
# Needs build/orv and its move tables in build/run (make build); installs
# xboard and xvfb with apt-get when they are missing. xboard's debug log stays
# in the work directory it prints (KEEP=1 keeps it after success too).
set -euo pipefail

TD=${1:-2}
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/xboard_common.sh"
BUILD=${BUILD:-$ROOT/build}

need=()
[ -x /usr/games/xboard ] || need+=(xboard)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
install_packages ${need[@]+"${need[@]}"}
[ -x "$BUILD/orv" ] || { echo "missing $BUILD/orv: run make build first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/orv-analysis-XXXXXX)
ENGINE_DIR="$WORK/orv"
mkdir -p "$ENGINE_DIR"
cp "$BUILD"/run/* "$ENGINE_DIR"/ 2>/dev/null || true
[ -f "$ENGINE_DIR/wqmoves.bin" ] || { echo "no move tables in $BUILD/run" >&2; exit 2; }
DEBUG="$WORK/xboard.debug"
PIDFILE="$WORK/xboard.pid"

# A Sicilian after 1. e4 c5 2. Nf3, Black to move, then five more plies.
GAME="$WORK/game.pgn"
cat > "$GAME" <<'PGN'
[Event "Orv analysis session"]
[White "?"]
[Black "?"]
[Result "*"]
[FEN "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"]
[SetUp "1"]

2... d6 3. d4 cxd4 4. Nxd4 Nf6 *
PGN
PLIES=5

echo "xboard analysis session: $PLIES moves, $TD s each, work directory $WORK"
HOME="$WORK" xvfb-run -a sh -c '
  /usr/games/xboard "$@" & echo $! > "'"$PIDFILE"'"; wait' xboard \
  -saveSettingsOnExit false \
  -fcp "$BUILD/orv" -fd "$ENGINE_DIR" -fn Orv \
  -lgf "$GAME" -td "$TD" -mode AnalyzeFile \
  -debugMode true -nameOfDebugFile "$DEBUG" \
  >"$WORK/xboard.out" 2>&1 &
WRAPPER=$!

# The set-up, one position per move and a last one analysed for TD seconds.
sleep $(( (PLIES + 3) * ${TD%.*} + 3 ))
stop_xboard "$PIDFILE" "$WRAPPER"

# --- verdict: thinking lines after "analyze" and after every move sent ---
status=0
[ -f "$DEBUG" ] || { echo "FAIL: xboard wrote no debug log, see $WORK" >&2; exit 1; }
# Analyze File sends the game's first move before "analyze": the analysis
# starts on the position after it, and PLIES - 1 moves follow.
awk -v plies="$((PLIES - 1))" '
  / >first : analyze$/ { on = started = 1; pos = 0; count[0] = 0; next }
  / >first : exit$/ { on = 0; next }
  on && / >first : [a-h][1-8][a-h][1-8][qrbn]?$/ { count[++pos] = 0; move[pos] = $NF; next }
  on && / <first : -?[0-9]+ -?[0-9]+ -?[0-9]+ -?[0-9]+ / { count[pos]++; next }
  / <first : move / { print "Orv sent a move while analysing: " $0; bad = 1 }
  / <first : Error/ && !/Error in settings file/ { print "Orv complained: " $0; bad = 1 }
  END {
    if (!started) { print "xboard never started the analysis"; exit 1 }
    if (pos < plies) { print "only " pos " of " plies " moves reached Orv"; bad = 1 }
    for (i = 0; i <= pos; i++) {
      printf "position %d%s: %d thinking lines\n", i, (i ? " after " move[i] : " (first analysed)"), count[i]
      if (count[i] < 2) bad = 1
    }
    exit bad
  }' "$DEBUG" || status=1

if [ "$status" -ne 0 ]; then
  echo "FAIL: see $WORK" >&2
else
  echo "analysis session ok"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$WORK"
fi
exit "$status"
