#!/usr/bin/env bash
# Long runs of refereed games: Orv plays Debian's engines through the real
# xboard GUI, headless, in both of its protocols (xboard natively, UCI through
# polyglot), across several time controls and from varied openings, and the
# script prints one table: games, Orv's results, abnormal endings by kind and
# Orv's peak memory per game. It fails when a game ended abnormally by Orv's
# doing (it lost by a flag, an illegal move, a false claim or a crash) or
# has no result at all.
#
#   tools/soak.sh                 # GAMES games with the defaults below
#   GAMES=8 TCS="5+0.05" OPPONENTS=fairymax tools/soak.sh
#
# Settings (environment):
#   GAMES       games in all (default 20); they are played in matches of two,
#               one with each colour from the same opening
#   TCS         time controls, blank-separated (default "40/10 10+0.1 5+0.05
#               60+1 st1"): M/S is M moves in S seconds, B+I is B seconds plus
#               I seconds a move, stN is N seconds a move (there xboard
#               calls no flags; every move of Orv's that took longer than N
#               s by xboard's log counts as a loss on time)
#   OPPONENTS   any of fairymax phalanx hoichess gnuchess (default all four)
#   PROTOCOLS   xboard and/or uci (default both)
#   POSITIONS   the openings, one FEN a line (default tools/soak_openings.fen)
#   ENGINE      the Orv binary (default BUILD/orv, BUILD defaults to build),
#               run in a copy of BUILD/run
#   PARALLEL    matches played at once (default 1; every match keeps about
#               one core busy)
#   FIRST       the number of the first match (default 0): a later batch with
#               FIRST set to the earlier batch's match count plays new
#               combinations of opponent, protocol, time control and opening
#   SOAK_DIR    where the matches' files go (default a new /tmp directory);
#               the PGN, xboard's debug log, polyglot's log and Orv's memory
#               record of every match stay there. Matches already played
#               there are kept: a stopped run started again goes on.
#   TABLE_FROM  print the table of an earlier run's SOAK_DIR instead of playing
#   IDLE        a match whose xboard log stays unchanged this many seconds
#               has stalled (default 120)
#   OPPONENT_FAULTS_FAIL=1 also fails on opponents' abnormal endings
#
# Needs BUILD/orv and BUILD/orv-soak (make build): orv-soak reads the matches'
# files, decides whose fault each abnormal ending was and prints the table.
# Installs xboard, xvfb, polyglot and the opponents with apt-get when missing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/xboard_common.sh"

# --- the engine watcher: xboard (or polyglot) starts Orv through this ---
# `soak.sh --watch DIR ENGINE [ARGS]` runs the engine as its child, passes on
# the signals xboard sends, samples the engine's peak resident memory (VmHWM)
# twice a second, and writes "peak-KB exit-status" to a new file in DIR named
# by the start time, so that a match's files sort in the order of its games.
if [ "${1:-}" = --watch ]; then
  record="$2/$(date +%s%N).$$"
  shift 2
  "$@" <&0 &
  child=$!
  trap 'kill -INT "$child" 2>/dev/null || true' INT
  trap 'kill -TERM "$child" 2>/dev/null || true' TERM
  exec {tick}<> <(:)
  peak=0
  while kill -0 "$child" 2>/dev/null; do
    while read -r key value _; do
      [ "$key" = VmHWM: ] && { [ "$value" -gt "$peak" ] && peak=$value; break; }
    done <"/proc/$child/status" 2>/dev/null || true
    echo "$peak running" >"$record"
    read -r -t 0.5 -u "$tick" _ || true
  done
  status=0
  while :; do
    wait "$child" && status=0 || status=$?
    kill -0 "$child" 2>/dev/null || break
  done
  echo "$peak $status" >"$record"
  exit "$status"
fi

GAMES=${GAMES:-20}
TCS=${TCS:-40/10 10+0.1 5+0.05 60+1 st1}
OPPONENTS=${OPPONENTS:-fairymax phalanx hoichess gnuchess}
PROTOCOLS=${PROTOCOLS:-xboard uci}
POSITIONS=${POSITIONS:-$ROOT/tools/soak_openings.fen}
BUILD=${BUILD:-$ROOT/build}
ENGINE=${ENGINE:-$BUILD/orv}
PARALLEL=${PARALLEL:-1}
FIRST=${FIRST:-0}
read -r -a tcs <<<"$TCS"
read -r -a opponents <<<"$OPPONENTS"
read -r -a protocols <<<"$PROTOCOLS"

# The command line and the PGN name of an opponent.
opponent_command() {
  case "$1" in
    fairymax) echo /usr/games/fairymax ;;
    phalanx) echo /usr/games/phalanx ;;
    hoichess) echo /usr/games/hoichess ;;
    gnuchess) echo "/usr/games/gnuchess --xboard" ;;
    *) echo "unknown opponent $1 (fairymax, phalanx, hoichess or gnuchess)" >&2; return 2 ;;
  esac
}

# xboard's clock options for a time control, then (after a tab) a generous
# bound in seconds on one game of 200 moves a side under it.
tc_options() {
  local tc=$1 base inc moves secs
  case "$tc" in
    st*)
      secs=${tc#st}; secs=${secs:-1}
      printf -- '-st 0:%02d\t%d\n' "$secs" $((2 * 200 * secs + 120)) ;;
    */*)
      moves=${tc%/*}; secs=${tc#*/}
      printf -- '-mps %d -tc %d:%02d -inc -1\t%d\n' "$moves" $((secs / 60)) $((secs % 60)) \
        $((2 * secs * (200 / moves + 1) + 120)) ;;
    *+*)
      base=${tc%+*}; inc=${tc#*+}
      printf -- '-tc %d:%02d -inc %s\t%s\n' $((base / 60)) $((base % 60)) "$inc" \
        "$(awk -v b="$base" -v i="$inc" 'BEGIN { printf "%d", 2 * (b + 200 * i) + 120 }')" ;;
    *) echo "unknown time control $tc (M/S, B+I or stN)" >&2; return 2 ;;
  esac
}

# --- one match: two games from one opening, one with each colour ---
# play_match NUMBER SLOT: plays match NUMBER of the schedule in SOAK_DIR/NUMBER.
play_match() {
  local m=$1 slot=$2
  local n_opp=${#opponents[@]} n_proto=${#protocols[@]} n_tc=${#tcs[@]}
  # Opponents vary fastest, then protocols, then time controls; the openings
  # run through the file independently of them.
  local opp=${opponents[$((m % n_opp))]}
  local proto=${protocols[$(((m / n_opp) % n_proto))]}
  local tc=${tcs[$(((m / (n_opp * n_proto)) % n_tc))]}
  local pos=$((m % N_POSITIONS + 1))
  local dir="$SOAK_DIR/match-$(printf %04d "$m")"
  rm -rf "$dir"
  mkdir -p "$dir/orv" "$dir/opponent" "$dir/memory"
  prepare_engine_dir "$BUILD" "$dir/orv"
  local opts bound
  IFS=$'\t' read -r opts bound <<<"$(tc_options "$tc")"
  local -a clock
  read -r -a clock <<<"$opts"
  printf '%s\t%s\t%s\t%s\t%s\n' "$opp" "$proto" "$tc" "$pos" "$(sed -n "${pos}p" "$POSITIONS")" >"$dir/match.info"

  # GNU Chess now and then answers xboard's protover with no features at all
  # (or only after seconds): xboard then takes it for an engine that wants
  # SIGINT, which kills it, and sets positions up in edit mode, which it does
  # not know. Tell xboard its features beforehand.
  local -a features=()
  [ "$opp" = gnuchess ] && features=(-firstFeatures "setboard=1 sigint=0 sigterm=0 ping=1 usermove=1 playother=1 colors=0 san=0 draw=1 analyze=1")
  local -a uci=()
  if [ "$proto" = uci ]; then
    # (xboard reads %fcp and %fd as %scp and %sd for the second engine)
    uci=(-sUCI -adapterCommand "/usr/games/polyglot -noini -log true -lf $dir/polyglot.log -ec \"%fcp\" -ed \"%fd\"")
  fi
  local try
  for try in 1 2 3; do
    # (a display taken by another program: xvfb-run then picks a free one)
    [ "$try" = 1 ] && XVFB_SERVER=$((150 + slot)) || XVFB_SERVER=
    start_match "$dir" "$opp" "$proto" "$pos" "$bound" "${clock[@]}"
    if [ "$(games_saved "$dir/games.pgn")" = 0 ] && grep -q 'Xvfb failed to start' "$dir/xboard.out"; then
      sleep 2
      continue
    fi
    # An opponent that never said a word (GNU Chess now and then hangs so
    # from its start) held the match before its first game: keep that try's
    # files apart, counted in the table, and start the match again.
    if [ "$(games_saved "$dir/games.pgn")" = 0 ] && ! grep -q '^[0-9]* <first' "$dir/xboard.debug" 2>/dev/null; then
      mkdir -p "$dir/silent-start-$try"
      mv "$dir/xboard.debug" "$dir/xboard.out" "$dir/soak.log" "$dir/silent-start-$try/" 2>/dev/null || true
      rm -f "$dir/games.pgn" "$dir/memory/"*
      continue
    fi
    break
  done
}

# start_match DIR OPPONENT PROTOCOL POSITION BOUND CLOCK-OPTIONS...: one
# xboard run of two games, until both are saved or the match has stalled.
start_match() {
  local dir=$1 opp=$2 proto=$3 pos=$4 bound=$5
  shift 5
  local -a clock=("$@")
  # A fresh Orv for every game: its memory record is that game's alone. The
  # opponent stays (GNU Chess restarted at once may not answer for minutes).
  # The opponent is xboard's first engine and Orv its second: xboard waits
  # for the features of an engine it starts until that engine says done=1,
  # but the done=1 of the other engine, when it comes in that time, also ends
  # the wait. With Orv first, Orv's restart for game 1 raced the opponent's
  # start: a slow opponent (GNU Chess, HoiChess) was then sent the game and
  # SIGINT before its features (sigint=0) were read, lost on time at its
  # first move and stopped answering. The first engine starts alone, before
  # the match, and is done long before Orv starts.
  # At a fixed time a move xboard does not call flags: phalanx, hoichess and
  # GNU Chess all run past 1 s a move now and then, and their forfeits ended
  # most such games early. Orv's own moves are timed from xboard's log
  # instead (slow_moves), against the same limit xboard's flag would use.
  local autoflag=true
  [ "${clock[0]}" = -st ] && autoflag=false
  start_xboard "$dir" \
    -noGUI -xexit -saveSettingsOnExit false \
    -fcp "$(opponent_command "$opp")" -fd "$dir/opponent" -fn "$opp" \
    -scp "$ROOT/tools/soak.sh --watch $dir/memory $ENGINE" -sd "$dir/orv" -sn Orv \
    -reuseSecond false \
    -matchGames 2 -saveGameFile "$dir/games.pgn" \
    "${clock[@]}" -lpf "$POSITIONS" -lpi "$pos" ${features[@]+"${features[@]}"} \
    -testClaims true -checkMates true -materialDraws true -trivialDraws true -autoCallFlag "$autoflag" \
    -xponder -debugMode true -nameOfDebugFile "$dir/xboard.debug" "${uci[@]}"
  local wrapper=$XBOARD_WRAPPER
  # The machine's load while the match runs: a flag that falls on a busy
  # machine is a measurement, not a fault.
  (while kill -0 "$wrapper" 2>/dev/null; do cut -d' ' -f1 /proc/loadavg >>"$dir/load"; sleep 10; done) &
  wait_for_games "$dir/games.pgn" 2 "$wrapper" $(($(date +%s) + 2 * bound)) "$dir/xboard.debug" "${IDLE:-120}" \
    2>>"$dir/soak.log" || true
  sleep 1
  stop_xboard "$dir/xboard.pid" "$wrapper"
}

# The table and the verdict: orv-soak reads every match's PGN, xboard's
# debug log and Orv's memory records into one line per game
# (SOAK_DIR/games.tsv), decides whose fault each abnormal ending was, prints
# the table and exits 1 when the run fails (2 when it cannot read SOAK_DIR).
SOAK_TOOL=$BUILD/orv-soak
[ -x "$SOAK_TOOL" ] || { echo "missing $SOAK_TOOL: run make build first" >&2; exit 2; }
table_and_verdict() {
  "$SOAK_TOOL" table "$SOAK_DIR" --opponent-faults-fail "${OPPONENT_FAULTS_FAIL:-0}"
}

if [ -n "${TABLE_FROM:-}" ]; then
  SOAK_DIR=$TABLE_FROM
  table_and_verdict
  exit
fi

[ -f "$POSITIONS" ] || { echo "cannot open the position file $POSITIONS" >&2; exit 2; }
POSITIONS=$(cd "$(dirname "$POSITIONS")" && pwd)/$(basename "$POSITIONS")
N_POSITIONS=$(grep -c . "$POSITIONS")
[ -x "$ENGINE" ] || { echo "missing $ENGINE: run make build first" >&2; exit 2; }
ENGINE=$(cd "$(dirname "$ENGINE")" && pwd)/$(basename "$ENGINE")
for tc in "${tcs[@]}"; do tc_options "$tc" >/dev/null; done
for opp in "${opponents[@]}"; do opponent_command "$opp" >/dev/null; done
for proto in "${protocols[@]}"; do
  case "$proto" in xboard|uci) ;; *) echo "unknown protocol $proto (xboard or uci)" >&2; exit 2 ;; esac
done

need=()
[ -x /usr/games/xboard ] || need+=(xboard)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
[[ " ${protocols[*]} " == *" uci "* ]] && { [ -x /usr/games/polyglot ] || need+=(polyglot); }
for opp in "${opponents[@]}"; do [ -x "/usr/games/$opp" ] || need+=("$opp"); done
install_packages ${need[@]+"${need[@]}"}

SOAK_DIR=${SOAK_DIR:-$(mktemp -d /tmp/orv-soak-XXXXXX)}
mkdir -p "$SOAK_DIR"
matches=$(((GAMES + 1) / 2))
echo "soak: $GAMES games ($matches matches of two) against ${opponents[*]}, protocols ${protocols[*]}," \
  "time controls ${tcs[*]}, openings from $POSITIONS; files in $SOAK_DIR"

# Matches run PARALLEL at a time; each slot has its own X display.
declare -A slot_pid=()
for ((m = FIRST; m < FIRST + matches; m++)); do
  # A match already played in SOAK_DIR stays (a stopped run goes on).
  played=$(grep -c '^\[Result "[^*]' "$SOAK_DIR/match-$(printf %04d "$m")/games.pgn" 2>/dev/null || true)
  [ "${played:-0}" -ge 2 ] && continue
  while :; do
    free=-1
    for ((s = 0; s < PARALLEL; s++)); do
      pid=${slot_pid[$s]:-}
      if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
        [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
        free=$s
        break
      fi
    done
    [ $free -ge 0 ] && break
    sleep 2
  done
  play_match "$m" "$free" &
  slot_pid[$free]=$!
done
wait

table_and_verdict

