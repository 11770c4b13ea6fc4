#!/usr/bin/env bash
# New Game and Analysis mode pressed in the real xboard GUI while Orv thinks
# on its move, headless (Xvfb), the keys pressed with xdotool as a user
# presses them. xboard starts Orv as White from a middlegame at 40 moves in
# 20 minutes (about half a minute a move). Two seconds into its think,
# Ctrl+N (File > New Game) is pressed; Orv must answer the ping xboard sends
# after "new" within a second, and no move of the old game may come. Then
# Ctrl+W (Mode > Machine White) starts a new think, and two seconds into it
# Ctrl+A (Mode > Analysis Mode): the analysis must print its first thinking
# line within a second of "analyze", and no move may come.
#
#   tools/xboard_give_way.sh
#
# ENGINE=/path/to/engine plays that program instead of build/orv (it is
# started in a copy of build/run). ORV_SETTINGS="key=value ..." adds those
# lines to Orv's settings file (e.g. search=strong). Installs xboard, xvfb
# and xdotool with apt-get when they are missing. xboard's debug log stays in
# the work directory it prints (KEEP=1 keeps it after success too).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/xboard_common.sh"
BUILD=${BUILD:-$ROOT/build}
ENGINE=${ENGINE:-$BUILD/orv}
# Out of the book, White to move.
FEN="r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7"

# --- inside the X session: start xboard and press its keys ---
if [ "${GIVE_WAY_INSIDE:-0}" = 1 ]; then
  WORK=$1
  DEBUG="$WORK/xboard.debug"
  /usr/games/xboard -saveSettingsOnExit false \
    -fcp "$ENGINE" -fd "$WORK/orv" -fn Orv -fen "$FEN" -mode MachineWhite -tc 20 -mps 40 \
    -debugMode true -nameOfDebugFile "$DEBUG" >"$WORK/xboard.out" 2>&1 &
  echo $! >"$WORK/xboard.pid"
  # Lines of the debug log matching the extended regular expression $1.
  count() { grep -aEc "$1" "$DEBUG" 2>/dev/null || true; }
  # Waits up to $2 tenths of a second for the $1th line matching $3.
  wait_for() {
    local n=$1 tenths=$2 re=$3
    for ((i = 0; i < tenths; i++)); do
      [ "$(count "$re")" -ge "$n" ] && return 0
      sleep 0.1
    done
    echo "waited in vain for: $re" >&2
    return 1
  }
  press() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key "$1"
    echo "$(date +%s%3N) pressed $1" >>"$WORK/keys"
  }
  thinking=' <first : [0-9]+ -?[0-9]+ [0-9]+ [0-9]+ '
  # The board window, named after the engines.
  window=$(xdotool search --sync --onlyvisible --name '^Orv' | head -n 1)
  [ -n "$window" ] || { echo "no xboard window" >&2; exit 1; }
  # Orv's first think, two seconds in.
  wait_for 1 200 ' >first : go$' && wait_for 1 100 "$thinking"
  sleep 2
  press ctrl+n
  wait_for 1 50 ' >first : new$'
  sleep 1
  press ctrl+w
  wait_for 2 50 ' >first : go$'
  sleep 2
  press ctrl+a
  wait_for 1 50 ' >first : analyze$'
  sleep 2
  exit 0
fi

need=()
[ -x /usr/games/xboard ] || need+=(xboard)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
command -v xdotool >/dev/null || need+=(xdotool)
install_packages ${need[@]+"${need[@]}"}
[ -x "$ENGINE" ] || { echo "missing $ENGINE: run make build first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/orv-give-way-XXXXXX)
prepare_engine_dir "$BUILD" "$WORK/orv"
for line in ${ORV_SETTINGS:-}; do echo "$line" >>"$WORK/orv/settings.ini"; done
DEBUG="$WORK/xboard.debug"
echo "xboard New Game and Analysis mode during a think, work directory $WORK"

status=0
HOME="$WORK" GIVE_WAY_INSIDE=1 ENGINE="$ENGINE" timeout 120 \
  xvfb-run -a -s '-screen 0 1400x1000x24' bash "$0" "$WORK" || status=1
if [ -f "$WORK/xboard.pid" ]; then
  kill "$(cat "$WORK/xboard.pid")" 2>/dev/null || true
fi
[ -f "$DEBUG" ] || { echo "FAIL: xboard wrote no debug log, see $WORK" >&2; exit 1; }

# --- verdict, from xboard's debug log (ms since xboard started) ---
awk '
  function ms() { return $1 + 0 }
  / >first : go$/ { go++; if (go == 1) firstGo = ms(); if (go == 2) secondGo = ms(); next }
  / >first : new$/ && go == 1 && !newAt { newAt = ms(); lastThought = thought; waitPing = 1; next }
  waitPing && / >first : ping [0-9]+$/ { ping = $NF; next }
  waitPing && / >first : (post|hard|easy|level .*|setboard .*|force|memory .*|cores .*)$/ { next }
  waitPing && / >first : / { waitPing = 0 }
  ping != "" && !pongAt && / <first : pong [0-9]+$/ && $NF == ping { pongAt = ms(); next }
  / >first : analyze$/ && !analyzeAt { analyzeAt = ms(); next }
  analyzeAt && !analysisAt && / <first : [0-9]+ -?[0-9]+ [0-9]+ [0-9]+ / { analysisAt = ms(); next }
  / <first : [0-9]+ -?[0-9]+ [0-9]+ [0-9]+ / { thought = ms(); next }
  / <first : move / { moves++; print "Orv moved: " $0 }
  END {
    bad = 0
    if (!firstGo || !newAt) { print "FAIL: no New Game during a think reached Orv"; exit 1 }
    if (lastThought < firstGo || newAt - firstGo < 1000)
      { print "FAIL: Orv was not thinking when New Game came"; bad = 1 }
    if (ping == "" || !pongAt) { print "FAIL: no answer to the ping after new"; bad = 1 }
    else {
      printf "New Game %d ms into the think: ping %s answered in %d ms\n", newAt - firstGo, ping, pongAt - newAt
      if (pongAt - newAt > 1000) { print "FAIL: the answer took more than a second"; bad = 1 }
    }
    if (!secondGo || !analyzeAt) { print "FAIL: no Analysis mode during a think reached Orv"; bad = 1 }
    else if (!analysisAt) { print "FAIL: no thinking line after analyze"; bad = 1 }
    else {
      printf "Analysis mode %d ms into the think: first thinking line in %d ms\n", analyzeAt - secondGo, analysisAt - analyzeAt
      if (analysisAt - analyzeAt > 1000) { print "FAIL: the analysis took more than a second to start"; bad = 1 }
    }
    if (moves) { print "FAIL: Orv sent a move: no search was meant to end with one"; bad = 1 }
    exit bad
  }' "$DEBUG" || status=1

if [ "$status" -ne 0 ]; then
  echo "FAIL: see $WORK" >&2
else
  echo "give way ok"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$WORK"
fi
exit "$status"
