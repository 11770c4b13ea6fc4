#!/usr/bin/env bash
# Plays Orv against Debian's fairymax through the real xboard GUI, headless,
# and fails unless every game ended by mate, a draw rule or xboard's own
# adjudication: an illegal move, a false claim, a time forfeit or an engine
# that stopped answering all fail the run.
#
#   tools/xboard_match.sh [GAMES] [MINUTES[:SECONDS]] [MOVES]
#   tools/xboard_match.sh 2 0:30 40     # 2 games, 40 moves in 30 seconds
#   tools/xboard_match.sh 10 1 40       # 10 games, 40 moves in 1 minute
#
# POSITIONS=FILE plays the games from the positions in FILE (one FEN a line),
# the next position for every game (xboard's -lpf FILE -lpi -1); xboard sets
# them up in the engines through edit mode.
#
# OPPONENT=/path/to/engine (with OPPONENT_DIR, its working directory, and
# OPPONENT_NAME, its name in the PGN) replaces fairymax: with an older Orv
# build this is the head-to-head match for a change of search or evaluation.
#
# UCI=1 makes Orv speak UCI: xboard then drives it through Debian's polyglot
# adapter (-fUCI), whose log of every UCI line stays as polyglot.log.
# UCI_OPTIONS="Skill Level=5,UCI_Elo=1200" (with UCI=1) sets those options of
# Orv through xboard's -firstOptions (polyglot hands them on as setoption).
# ENGINE=/path/to/orv plays that binary (an installed one) instead of the
# build's, started in an empty working directory: it must find its own data.
#
# INC=SECONDS plays MINUTES[:SECONDS] plus INC seconds a move instead of MOVES
# moves a period. ORV_SETTINGS="key=value ..." adds those lines to the settings
# file in Orv's working directory (the build's engine only). STEP=-2 plays
# every position twice, once with each colour (xboard's -lpi -2; default -1).
# ARGS="..." passes further options to xboard (e.g. adjudication).
# OPPONENT_OPTIONS="UCI_Elo=1800,..." sets those options of the opponent
# (xboard's -secondOptions; with OPPONENT_UCI=1 polyglot hands them on: a
# check option wants 1 or 0 there, since polyglot reads "true" as off).
# OPPONENT_UCI=1 drives the opponent through polyglot too. GNU Chess plays
# so (OPPONENT="/usr/games/gnuchess --uci"): in xboard mode it handles one
# line per read of its input, and lines xboard sends together (time, otim,
# the move, go) then wait unread, so it neither moves nor answers ping.
#
# Orv against itself with two threads against one, 10 s + 0.1 s a game,
# each opening twice (the score and its Elo with a 95 % error are printed):
#   ORV_SETTINGS=threads=2 OPPONENT=build/orv OPPONENT_DIR=build/run \
#   OPPONENT_NAME=Orv-1-thread POSITIONS=tools/soak_openings.fen STEP=-2 \
#   INC=0.1 tools/xboard_match.sh 60 0:10
#
# Needs build/orv and its move tables in build/run (make build). Installs
# xboard, xvfb and fairymax with apt-get when they are missing. The PGN and
# xboard's debug log stay in the work directory it prints (KEEP=1 keeps it
# after success too).
#
# VARIANT=fischerandom plays Chess960 (xboard's -variant fischerandom, which
# sends the engines `variant fischerandom` and each start position with
# setboard). FRC="N N ..." names the start positions by their standard
# numbers (0-959, 518 is the usual one); without it, GAMES/2 numbers are
# drawn at random from SEED (default 1), so a run is repeatable. Each start
# position is played twice, once with each colour (STEP=-1 plays each once);
# the numbers played are printed. POSITIONS=FILE plays Chess960 positions
# from FILE (one FEN a line, Shredder-FEN or X-FEN castling rights) instead.
# Fairy-Max does not play Chess960: the opponent is then the build's own
# engine unless OPPONENT says otherwise. Besides the endings above, any
# protocol line Orv answers with an illegal-move complaint (a castling it
# refused) fails the run. Against Debian's stockfish at 1800 Elo:
#   VARIANT=fischerandom FRC="0 518 959" OPPONENT=/usr/games/stockfish \
#   OPPONENT_UCI=1 OPPONENT_NAME=Stockfish \
#   OPPONENT_OPTIONS="UCI_LimitStrength=1,UCI_Elo=1800" \
#   ORV_SETTINGS=search=strong INC=0.05 tools/xboard_match.sh 6 0:05
set -euo pipefail

GAMES=${1:-2}
TC=${2:-0:30}
MPS=${3:-40}
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/tools/xboard_common.sh"
BUILD=${BUILD:-$ROOT/build}
ENGINE=${ENGINE:-}
VARIANT=${VARIANT:-}
case "$VARIANT" in
  "" | normal) VARIANT= ;;
  fischerandom) ;;
  *) echo "unknown VARIANT $VARIANT (fischerandom, or normal)" >&2; exit 2 ;;
esac
if [ -n "$VARIANT" ] && [ -z "${OPPONENT:-}" ]; then
  OPPONENT=$BUILD/orv OPPONENT_DIR=${OPPONENT_DIR:-$BUILD/run} OPPONENT_NAME=${OPPONENT_NAME:-Orv-2}
fi
OPPONENT=${OPPONENT:-/usr/games/fairymax}
OPPONENT_NAME=${OPPONENT_NAME:-}
POSITIONS=${POSITIONS:-}
# xboard starts the opponent in its own directory: relative names from here.
case "$OPPONENT" in /*) ;; */*) OPPONENT=$(pwd)/$OPPONENT ;; esac
case "${OPPONENT_DIR:-}" in /* | "") ;; *) OPPONENT_DIR=$(pwd)/$OPPONENT_DIR ;; esac
if [ -n "$POSITIONS" ]; then
  [ -f "$POSITIONS" ] || { echo "cannot open the position file $POSITIONS" >&2; exit 2; }
  POSITIONS=$(cd "$(dirname "$POSITIONS")" && pwd)/$(basename "$POSITIONS")
fi

need=()
[ -x /usr/games/xboard ] || need+=(xboard)
[ -x /usr/games/fairymax ] || need+=(fairymax)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
[ "${UCI:-0}" = 1 ] && { [ -x /usr/games/polyglot ] || need+=(polyglot); }
install_packages ${need[@]+"${need[@]}"}

[ -n "$ENGINE" ] || [ -x "$BUILD/orv" ] || { echo "missing $BUILD/orv: run make build first" >&2; exit 2; }
# orv-soak reads the PGN: each game's result and the kind of its ending.
[ -x "$BUILD/orv-soak" ] || { echo "missing $BUILD/orv-soak: run make build first" >&2; exit 2; }

WORK=$(mktemp -d /tmp/orv-xboard-XXXXXX)
ENGINE_DIR="$WORK/orv"

# --- Chess960: the start positions, by number, into a position file ---
# The standard numbering: the light-squared bishop (n mod 4), the
# dark-squared bishop (next mod 4), the queen among the six free squares
# (next mod 6), the knights by one of ten placements among the five left;
# rook, king, rook fill the last three squares from the a-file on.
chess960_fen() {
  awk -v n="$1" 'BEGIN {
    if (n !~ /^[0-9]+$/ || n > 959) exit 1
    split("01 02 03 04 12 13 14 23 24 34", kn, " ")
    for (i = 0; i < 8; i++) r[i] = ""
    r[2 * (n % 4) + 1] = "B"; n = int(n / 4)
    r[2 * (n % 4)] = "B"; n = int(n / 4)
    q = n % 6; n = int(n / 6); f = 0
    for (i = 0; i < 8; i++) if (r[i] == "") { if (f == q) r[i] = "Q"; f++ }
    a = substr(kn[n + 1], 1, 1); b = substr(kn[n + 1], 2, 1); f = 0
    for (i = 0; i < 8; i++) if (r[i] == "") { if (f == a || f == b) r[i] = "N"; f++ }
    split("R K R", rest, " "); f = 1
    for (i = 0; i < 8; i++) if (r[i] == "") r[i] = rest[f++]
    w = ""; for (i = 0; i < 8; i++) w = w r[i]
    print tolower(w) "/pppppppp/8/8/8/8/PPPPPPPP/" w " w KQkq - 0 1"
  }'
}
if [ -n "$VARIANT" ] && [ -z "$POSITIONS" ]; then
  FRC=${FRC:-$(awk -v seed="${SEED:-1}" -v k=$(((GAMES + 1) / 2)) \
    'BEGIN { srand(seed); for (i = 0; i < k; i++) printf "%d ", int(rand() * 960) }')}
  POSITIONS="$WORK/chess960.fen"
  for number in $FRC; do
    chess960_fen "$number" >>"$POSITIONS" || { echo "no Chess960 start position $number (0-959)" >&2; exit 2; }
  done
  [ -s "$POSITIONS" ] || { echo "FRC names no start position" >&2; exit 2; }
  STEP=${STEP:--2}
  echo "Chess960 start positions:" $FRC
fi
mkdir -p "$ENGINE_DIR"
# The engine's run directory: move tables, and the book and settings if any.
[ -n "$ENGINE" ] || prepare_engine_dir "$BUILD" "$ENGINE_DIR"
for line in ${ORV_SETTINGS:-}; do
  [ -n "$ENGINE" ] && { echo "ORV_SETTINGS needs the build's engine" >&2; exit 2; }
  echo "$line" >>"$ENGINE_DIR/settings.ini"
done

PGN="$WORK/games.pgn"
DEBUG="$WORK/xboard.debug"
PIDFILE="$WORK/xboard.pid"

# --- UCI mode (empty unless asked for) ---
EXTRA=()
if [ "${UCI:-0}" = 1 ]; then
  EXTRA+=(-fUCI -adapterCommand "/usr/games/polyglot -noini -log true -lf $WORK/polyglot.log -ec \"%fcp\" -ed \"%fd\"")
  if [ -n "${UCI_OPTIONS:-}" ]; then EXTRA+=(-firstOptions "$UCI_OPTIONS"); fi
fi
# OPPONENT_UCI=1: the opponent speaks UCI, through polyglot as well.
if [ "${OPPONENT_UCI:-0}" = 1 ]; then
  EXTRA+=(-sUCI)
  if [ "${UCI:-0}" != 1 ]; then
    EXTRA+=(-adapterCommand "/usr/games/polyglot -noini -log true -lf $WORK/polyglot-opponent.log -ec \"%fcp\" -ed \"%fd\"")
  fi
fi
if [ -n "${OPPONENT_OPTIONS:-}" ]; then EXTRA+=(-secondOptions "$OPPONENT_OPTIONS"); fi

# Each game is at most a few hundred moves of (MINUTES*60/MPS) seconds per
# side; allow the whole match twice its nominal time plus slack.
minutes=${TC%%:*}
seconds=0
[ "$TC" != "$minutes" ] && seconds=${TC#*:}
per_game=$(( 2 * (minutes * 60 + seconds) * 4 + 120 ))

if [ -n "${INC:-}" ]; then
  clock=(-tc "$TC" -inc "$INC")
  whole=${INC%%.*}
  per_game=$((per_game + 2 * 200 * (${whole:-0} + 1)))
  clock_text="$TC plus $INC s a move"
else
  clock=(-tc "$TC" -mps "$MPS" -inc -1)
  clock_text="$MPS moves in $TC"
fi
deadline=$(( $(date +%s) + GAMES * per_game ))
read -r -a more_args <<<"${ARGS:-}"

echo "xboard match: $GAMES games, $clock_text${POSITIONS:+, positions from $POSITIONS}${ORV_SETTINGS:+, Orv with $ORV_SETTINGS}, work directory $WORK"
start_xboard "$WORK" \
  -noGUI -xexit -saveSettingsOnExit false \
  -fcp "${ENGINE:-$BUILD/orv}" -fd "$ENGINE_DIR" \
  ${VARIANT:+-variant "$VARIANT"} \
  -fn Orv -scp "$OPPONENT" -sd "${OPPONENT_DIR:-$WORK}" ${OPPONENT_NAME:+-sn "$OPPONENT_NAME"} \
  -matchGames "$GAMES" -saveGameFile "$PGN" \
  "${clock[@]}" \
  ${POSITIONS:+-lpf "$POSITIONS" -lpi "${STEP:--1}"} \
  -testClaims true -checkMates true -materialDraws true -autoCallFlag true \
  -xponder -debugMode true -nameOfDebugFile "$DEBUG" ${EXTRA[@]+"${EXTRA[@]}"} \
  ${more_args[@]+"${more_args[@]}"}
WRAPPER=$XBOARD_WRAPPER

wait_for_games "$PGN" "$GAMES" "$WRAPPER" "$deadline" || true

# In -noGUI mode xboard may stay up after the match: end it by its id.
sleep 1
stop_xboard "$PIDFILE" "$WRAPPER"

# --- verdict ---
status=0
saved=$(games_saved "$PGN")
if [ "$saved" -lt "$GAMES" ]; then
  echo "FAIL: only $saved of $GAMES games were saved" >&2
  status=1
fi

# Every game's last comment says how it ended.
wins=0 draws=0 losses=0 n=0
while IFS=$'\t' read -r white black result kind reason; do
  n=$((n + 1))
  case "$result" in
    1-0) [ "$white" = Orv ] && wins=$((wins + 1)) || losses=$((losses + 1)) ;;
    0-1) [ "$black" = Orv ] && wins=$((wins + 1)) || losses=$((losses + 1)) ;;
    1/2-1/2) draws=$((draws + 1)) ;;
  esac
  verdict=ok
  [ "$kind" = ok ] || verdict="BAD ($kind)"
  printf 'game %d: %s - %s %s {%s} %s\n' "$n" "$white" "$black" "$result" "$reason" "$verdict"
  [ "$verdict" = ok ] || status=1
done < <("$BUILD/orv-soak" endings "$PGN")

echo "Orv: +$wins =$draws -$losses"
# The score, and the Elo difference it means with a 95 % interval from the
# spread of the game results (a normal approximation).
awk -v w="$wins" -v d="$draws" -v l="$losses" '
function elo(s) { if (s <= 0) return "-inf"; if (s >= 1) return "+inf"; return sprintf("%+.0f", -400 * log(1 / s - 1) / log(10)) }
BEGIN {
  n = w + d + l; if (n == 0) exit
  s = (w + d / 2) / n
  v = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
  e = 1.96 * sqrt(v / n)
  printf "score %.1f/%d = %.1f %%, Elo %s (95 %%: %s to %s)\n", w + d / 2, n, 100 * s, elo(s), elo(s - e), elo(s + e)
}'

# Protocol lines that Orv answered with a complaint (first engine is Orv).
complaints=$(first_engine_complaints "$DEBUG")
if [ -n "$complaints" ]; then
  echo "Orv complained about these lines from xboard:"
  echo "$complaints"
  # In Chess960 a refused castling shows only here: Orv called it illegal.
  if [ -n "$VARIANT" ] && grep -q 'llegal' <<<"$complaints"; then
    echo "FAIL: Orv called a move illegal" >&2
    status=1
  fi
fi

if [ "$status" -ne 0 ]; then
  echo "FAIL: see $WORK" >&2
elif [ "${KEEP:-0}" != 1 ]; then
  rm -rf "$WORK"
fi
exit "$status"
