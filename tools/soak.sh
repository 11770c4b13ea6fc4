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

# --- the table ---
# slow_moves DEBUG LIMIT-MS: for each game in xboard's debug log DEBUG, a
# line "game slowest-ms over": Orv's slowest move and how many of its moves
# took longer than LIMIT-MS, timed as xboard's clock times them, from the
# last line xboard sent Orv to Orv's move.
slow_moves() {
  awk -v limit="$2" '
    /^New game \(/ { g++ }
    /^[0-9]+ >second *:/ { t = $1 }
    /^[0-9]+ <second *: *move / {
      if (t != "" && g > 0) { d = $1 - t; if (d > slowest[g]) slowest[g] = d; if (d > limit) over[g]++ }
      t = ""
    }
    END { for (k = 1; k <= g; k++) print k, slowest[k] + 0, over[k] + 0 }' "$1" 2>/dev/null || true
}

# True for an end of Orv's process that is no fault of its own: quit (0),
# the end of its input or of its output when the GUI went away (1; 141 is
# the signal SIGPIPE), and xboard's TERM or KILL after the game (143, 137).
# Any other signal (a crash) or status is a fault; so is an exit with a
# status other than 0 during a game that Orv then lost on time: it left.
exit_is_normal() {
  case "$1" in 0|1|141|143|137|running) return 0 ;; *) return 1 ;; esac
}

# One line per game of every match in SOAK_DIR: opponent, protocol, time
# control, Orv's result (W, D, L or -), the kind of ending, who is at fault
# (Orv, opp or -), Orv's peak memory in KB, and the game's description.
game_lines() {
  local dir info opp proto tc pos fen load g skip startup peak status white black result reason kind fault score
  local -a records
  for dir in "$SOAK_DIR"/match-*; do
    [ -f "$dir/match.info" ] || continue
    IFS=$'\t' read -r opp proto tc pos fen <"$dir/match.info"
    load=""
    [ -s "$dir/load" ] && load=$(sort -n "$dir/load" | awk '{ a[NR] = $1 } END { printf ", load %s to %s", a[1], a[NR] }')
    # At a fixed time a move, Orv's moves timed from the log (per game).
    local -A slow=()
    local sg sms sover
    if [[ $tc == st* ]]; then
      while read -r sg sms sover; do slow[$sg]="$sms $sover"; done \
        < <(slow_moves "$dir/xboard.debug" $((${tc#st} * 1000)))
    fi
    mapfile -t records < <(ls "$dir/memory" 2>/dev/null | sort)
    # xboard starts Orv once for every game (and an older run's layout, with
    # Orv as the first engine, once more before the match): the last records
    # are the games'.
    skip=$((${#records[@]} - $(games_saved "$dir/games.pgn")))
    [ $skip -ge 0 ] || skip=0
    # (a failure of an engine started before the match counts in game 1)
    startup=""
    for ((g = 0; g < skip; g++)); do
      read -r peak status <"$dir/memory/${records[$g]}" || true
      exit_is_normal "$status" || startup="Orv exited with status $status before the match"
    done
    g=0
    while IFS=$'\t' read -r white black result reason; do
      kind=$(ending_kind "$result" "$reason")
      score=-
      case "$result" in
        1-0) [ "$white" = Orv ] && score=W || score=L ;;
        0-1) [ "$black" = Orv ] && score=W || score=L ;;
        1/2-1/2) score=D ;;
      esac
      # The loser is the one at fault for a forfeit, an illegal move, a
      # false claim or a dead engine; a flag that fell beside a bare king
      # (a draw) is the other colour's.
      fault=-
      if [ "$kind" != ok ]; then
        case "$score" in W) fault=opp ;; L) fault=Orv ;; esac
        case "$reason" in
          "White wins on time"*) [ "$black" = Orv ] && fault=Orv || fault=opp ;;
          "Black wins on time"*) [ "$white" = Orv ] && fault=Orv || fault=opp ;;
        esac
      fi
      # Orv's own record: a death by a signal other than xboard's TERM or
      # KILL at the end of the game, or an error exit, is a crash.
      peak=- status=-
      if [ $((skip + g)) -lt ${#records[@]} ]; then
        read -r peak status <"$dir/memory/${records[$((skip + g))]}" || true
        if ! exit_is_normal "$status" || { { [ "$status" = 1 ] || [ "$status" = 141 ]; } && [ "$kind $fault" = "time Orv" ]; }; then
          kind=crash fault=Orv reason="$reason; Orv exited with status $status"
        fi
      fi
      if [ $g = 0 ] && [ -n "$startup" ]; then kind=crash fault=Orv reason="$reason; $startup"; fi
      if [ -n "${slow[$((g + 1))]:-}" ]; then
        read -r sms sover <<<"${slow[$((g + 1))]}"
        if [ "$sover" -gt 0 ] && [ "$fault" != Orv ]; then
          kind=time fault=Orv reason="$reason; $sover of Orv's moves over the ${tc#st} s limit, the slowest $sms ms"
        fi
      fi
      g=$((g + 1))
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$opp" "$proto" "$tc" "$score" "$kind" "$fault" "$peak" \
        "$(basename "$dir") game $g: $white-$black $result {$reason}$load"
    done < <(pgn_endings "$dir/games.pgn")
    # Games that were never saved. xboard's debug log tells why: it lost an
    # engine, an engine's move was refused (the log names who sent it), an
    # engine never answered xboard's ping; otherwise nobody moved.
    local lost kind fault who
    kind=stall fault=- who=""
    lost=$(grep -o 'Error writing to \(first\|second\) chess program' "$dir/xboard.debug" 2>/dev/null | head -1 || true)
    if [ -n "$lost" ]; then
      kind=crash who=$lost
    else
      lost=$(grep -o 'Forfeit due to invalid move: [a-h1-8qrbn]*' "$dir/xboard.debug" 2>/dev/null | tail -1 || true)
      if [ -n "$lost" ]; then
        kind=illegal
        who=$(grep -o "<\(first\|second\) *: move ${lost##* }\$" "$dir/xboard.debug" | tail -1 || true)
      else
        who=$(awk '/^[0-9]+ [<>](first|second) *: (ping|pong) / {
                     e = $2; gsub(/[<>:]/, "", e)
                     if ($0 ~ / ping /) n[e] = $NF; else if ((e in n) && $NF == n[e]) delete n[e]
                   }
                   END { for (k in n) { print k " engine never answered ping " n[k]; exit } }' "$dir/xboard.debug" 2>/dev/null)
        lost=$who
      fi
    fi
    case "$who" in
      *first*) fault=opp ;;
      *second*) fault=Orv ;;
    esac
    while [ $g -lt 2 ]; do
      g=$((g + 1))
      printf '%s\t%s\t%s\t-\t%s\t%s\t-\t%s\n' "$opp" "$proto" "$tc" "$kind" "$fault" \
        "$(basename "$dir") game $g: no result${lost:+ ($lost)}$load"
    done
  done
}

print_table() {
  game_lines >"$SOAK_DIR/games.tsv"
  awk -F'\t' '
  function add(row,   k) {
    if (!(row in games)) order[++rows] = row
    games[row]++
    res[row, $4]++
    if ($5 != "ok") bad[row, $5, ($6 == "opp" ? "x" : "o")]++
    if ($7 != "-") { n = ++mem[row]; kb[row, n] = $7 + 0 }
  }
  function pct(row, p,   n, i, j, t, a) {
    n = mem[row]; if (n == 0) return "-"
    for (i = 1; i <= n; i++) a[i] = kb[row, i]
    for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    i = int(p * (n - 1) + 0.5) + 1
    return sprintf("%.1f", a[i] / 1024)
  }
  function cell(row, kind) { return sprintf("%d/%d", bad[row, kind, "o"], bad[row, kind, "x"]) }
  function line(row) {
    printf "%-22s %5d %4d %4d %4d %7s %7s %7s %7s %7s   %s / %s / %s\n", row, games[row], res[row, "W"], res[row, "D"], res[row, "L"],
      cell(row, "time"), cell(row, "illegal"), cell(row, "crash"), cell(row, "claim"), cell(row, "stall"),
      pct(row, 0), pct(row, 0.5), pct(row, 1)
  }
  { add($2 " " $1); add("tc " $3); add("all") }
  END {
    printf "%-22s %5s %4s %4s %4s %7s %7s %7s %7s %7s   %s\n", "", "games", "W", "D", "L", "time", "illegal", "crash", "claim", "stall", "Orv peak MB min / median / max"
    for (i = 1; i <= rows; i++) if (order[i] != "all" && order[i] !~ /^tc /) line(order[i])
    for (i = 1; i <= rows; i++) if (order[i] ~ /^tc /) line(order[i])
    line("all")
    print "(W/D/L are Orv'"'"'s; an abnormal ending counts as Orv'"'"'s/the opponent'"'"'s, by who lost it; a stall, with no result, as Orv'"'"'s)"
  }' "$SOAK_DIR/games.tsv"
  local silent
  silent=$(find "$SOAK_DIR" -mindepth 2 -maxdepth 2 -name 'silent-start-*' | sort)
  if [ -n "$silent" ]; then
    echo "opponents that never answered at their start (the match was started again):"
    sed -e 's|/silent-start-.*||' -e 's|.*/||' <<<"$silent" | while read -r m; do
      echo "  $m: $(cut -f1-3 "$SOAK_DIR/$m/match.info" | tr '\t' ' ')"
    done
  fi
  local abnormal
  abnormal=$(awk -F'\t' '$5 != "ok" { print "  " $5 " (" $6 "): " $2 " " $1 " " $3 ", " $8 }' "$SOAK_DIR/games.tsv")
  if [ -n "$abnormal" ]; then
    echo "abnormal endings (files in $SOAK_DIR):"
    echo "$abnormal"
  fi
}

# The run's verdict: 1 when Orv (or, with OPPONENT_FAULTS_FAIL=1, anyone)
# ended a game abnormally, or a game has no result.
verdict() {
  awk -F'\t' -v strict="${OPPONENT_FAULTS_FAIL:-0}" '
    $5 != "ok" && ($6 != "opp" || strict == 1) { bad++ }
    END { exit bad > 0 }' "$SOAK_DIR/games.tsv"
}

if [ -n "${TABLE_FROM:-}" ]; then
  SOAK_DIR=$TABLE_FROM
  print_table
  verdict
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

print_table
verdict

