#!/usr/bin/env bash
# Measures a strength level: Orv in UCI at that level plays an engine of
# known rating through the real xboard (headless) and polyglot, each opening
# once with each colour, and the score is printed with its 95 % interval, as
# a percentage, as an Elo difference, and as a rating on the UCI_Elo scale
# (the opponent's rating plus the difference).
#
#   tools/calibrate.sh LEVEL [GAMES] [MINUTES[:SECONDS]] [MOVES]
#   tools/calibrate.sh 0 20 0:15 40                  # Skill Level 0 against Fairy-Max, 40 moves in 15 s
#   OPPONENT=phalanx INC=0.1 tools/calibrate.sh full 30 0:10   # the full engine, 10 s + 0.1 s
#   OPPONENT=stockfish:1800 CORES="0 1 2" INC=0.1 tools/calibrate.sh 12 30 0:10
#   tools/calibrate.sh elo:1400 40 1 40              # UCI_LimitStrength with UCI_Elo 1400
#
# LEVEL is a Skill Level (0..20), elo:N for UCI_LimitStrength with UCI_Elo N,
# or full (the default engine: the strong search, unweakened).
#
# OPPONENT chooses the engine and the rating it stands for:
#   fairymax        Debian's Fairy-Max, 1860 (the default)
#   phalanx         Debian's Phalanx XXV, 2610
#   stockfish:N     Debian's Stockfish at UCI_LimitStrength with UCI_Elo N
#                   (1350..2850), rated N; through polyglot
# OPPONENT_ELO=N rates the opponent at N instead. The ratings are those of
# rating lists at blitz; Stockfish's UCI_Elo levels are its own calibration
# against such a list.
#
# INC=SECONDS plays MINUTES[:SECONDS] plus INC a move instead of MOVES moves a
# period. CORES="0 1 2" splits the games over those cores, one game a core at
# a time, each xboard pinned to its core with its own X display (200 + the
# core) and its own share of the openings; the tallies are added up.
# POSITIONS=FILE replaces tools/soak_openings.fen. Everything else
# (ORV_SETTINGS, KEEP, BUILD, ...) is passed on to tools/xboard_match.sh, which
# installs xboard, polyglot, xvfb and fairymax when they are missing and
# fails on any game that did not end by the rules.
set -euo pipefail

LEVEL=${1:?usage: tools/calibrate.sh LEVEL [GAMES] [MINUTES[:SECONDS]] [MOVES]}
GAMES=${2:-20}
TC=${3:-0:15}
MPS=${4:-40}
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CHOICE=${OPPONENT:-fairymax}
POSITIONS=${POSITIONS:-$ROOT/tools/soak_openings.fen}
read -r -a cores <<<"${CORES:-}"

case "$LEVEL" in
  full) options="Skill Level=20,UCI_LimitStrength=0" ;;
  elo:[0-9]*) options="UCI_LimitStrength=1,UCI_Elo=${LEVEL#elo:}" ;;
  [0-9] | 1[0-9] | 20) options="Skill Level=$LEVEL,UCI_LimitStrength=0" ;;
  *) echo "LEVEL must be 0..20, elo:N or full, not '$LEVEL'" >&2; exit 2 ;;
esac
case "$GAMES" in '' | *[!0-9]* | 0) echo "GAMES must be a number above 0, not '$GAMES'" >&2; exit 2 ;; esac
[ -f "$POSITIONS" ] || { echo "cannot open the position file $POSITIONS" >&2; exit 2; }

# The opponent: its program, how it is driven, and its rating.
opponent_args=""
case "$CHOICE" in
  fairymax)
    opponent_elo=1860
    opponent_env=(OPPONENT=/usr/games/fairymax OPPONENT_NAME=Fairy-Max) ;;
  phalanx)
    opponent_elo=2610
    [ -x /usr/games/phalanx ] || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq phalanx >/dev/null; }
    opponent_env=(OPPONENT=/usr/games/phalanx OPPONENT_NAME=Phalanx) ;;
  stockfish:[0-9]*)
    opponent_elo=${CHOICE#stockfish:}
    case "$opponent_elo" in *[!0-9]*) echo "stockfish:N needs a number, not '$CHOICE'" >&2; exit 2 ;; esac
    if [ "$opponent_elo" -lt 1350 ] || [ "$opponent_elo" -gt 2850 ]; then
      echo "Stockfish's UCI_Elo runs from 1350 to 2850, not $opponent_elo" >&2; exit 2
    fi
    [ -x /usr/games/stockfish ] || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq stockfish >/dev/null; }
    opponent_env=(OPPONENT=/usr/games/stockfish OPPONENT_NAME="Stockfish-$opponent_elo" OPPONENT_UCI=1)
    opponent_args="-secondOptions UCI_LimitStrength=1,UCI_Elo=$opponent_elo" ;;
  *) echo "OPPONENT must be fairymax, phalanx or stockfish:N, not '$CHOICE'" >&2; exit 2 ;;
esac
opponent_elo=${OPPONENT_ELO:-$opponent_elo}

work=$(mktemp -d /tmp/orv-calibrate-XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "calibration: Orv at $options against $CHOICE (rated $opponent_elo), $GAMES games"

# One match: GAMES games from the positions file, pinned to CORE if given.
play() {
  local games=$1 positions=$2 core=$3 out=$4 pin=()
  [ -n "$core" ] && pin=(taskset -c "$core")
  env "${opponent_env[@]}" UCI=1 UCI_OPTIONS="$options" POSITIONS="$positions" STEP=-2 \
    ${core:+XVFB_SERVER=$((200 + core))} ARGS="$opponent_args ${ARGS:-}" \
    "${pin[@]}" "$ROOT/tools/xboard_match.sh" "$games" "$TC" "$MPS" >"$out" 2>&1
}

status=0
if [ ${#cores[@]} -le 1 ]; then
  play "$GAMES" "$POSITIONS" "${cores[0]:-}" "$work/match.0" || status=$?
else
  # Each core plays its share of the games from its own run of openings:
  # opening k goes to core k mod the cores, both colours in a row.
  k=${#cores[@]}
  pids=()
  for i in "${!cores[@]}"; do
    share=$(( (GAMES / 2 + k - 1 - i) / k * 2 ))
    [ "$i" -eq 0 ] && share=$((share + GAMES % 2))
    [ "$share" -gt 0 ] || continue
    awk -v k="$k" -v i="$i" 'NF && (NR - 1) % k == i' "$POSITIONS" >"$work/positions.$i"
    play "$share" "$work/positions.$i" "${cores[$i]}" "$work/match.$i" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=$?; done
fi
cat "$work"/match.*

# The matches' tallies, "Orv: +W =D -L", added up.
read -r w d l < <(grep -hE '^Orv: \+[0-9]+ =[0-9]+ -[0-9]+$' "$work"/match.* |
  sed -E 's/^Orv: \+([0-9]+) =([0-9]+) -([0-9]+)$/\1 \2 \3/' |
  awk '{ w += $1; d += $2; l += $3; n++ } END { if (n) print w, d, l }')
[ -n "${w:-}" ] || { echo "no result: see the match output above" >&2; exit 1; }
awk -v w="$w" -v d="$d" -v l="$l" -v anchor="$opponent_elo" -v level="$LEVEL" -v who="$CHOICE" '
function clamp(s) { return s < 0.001 ? 0.001 : (s > 0.999 ? 0.999 : s) }
function elo(s) { s = clamp(s); return -400 * log(1 / s - 1) / log(10) }
# An end of the interval at 0 or 100 % has no finite Elo.
function bound(s, a, f) { return s <= 0 ? "-inf" : (s >= 1 ? "+inf" : sprintf(f, a + elo(s))) }
BEGIN {
  n = w + d + l; if (n == 0) exit 1
  s = (w + d / 2) / n
  # The spread of one game result around the mean, for a normal 95 % interval.
  v = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
  e = 1.96 * sqrt(v / n)
  lo = s - e < 0 ? 0 : s - e; hi = s + e > 1 ? 1 : s + e
  printf "level %s against %s: +%d =%d -%d, score %.1f %% (95 %%: %.1f to %.1f %%)\n", level, who, w, d, l, 100 * s, 100 * lo, 100 * hi
  if (w + d == 0 || l + d == 0) {
    # Every game lost or every game won: the interval of the score says
    # little and its Elo has no finite value; play a stronger or weaker opponent.
    printf "Elo against the opponent: beyond measure (%s every game)\n", w + d == 0 ? "lost" : "won"
    exit 0
  }
  printf "Elo against the opponent %+.0f (95 %%: %s to %s); rating %.0f (%s to %s) with the opponent at %d\n",
    elo(s), bound(lo, 0, "%+.0f"), bound(hi, 0, "%+.0f"), anchor + elo(s), bound(lo, anchor, "%.0f"), bound(hi, anchor, "%.0f"), anchor
}'
exit "$status"
