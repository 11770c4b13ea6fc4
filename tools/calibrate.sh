#!/usr/bin/env bash
# Measures a strength level: Orv in UCI at that level plays Fairy-Max through
# the real xboard (headless) and polyglot, each opening of
# tools/soak_openings.fen once with each colour, and the score is printed
# with its 95 % interval, as a percentage and as an Elo difference, and as a
# rating on the UCI_Elo scale when Fairy-Max's rating is given.
#
#   tools/calibrate.sh LEVEL [GAMES] [MINUTES[:SECONDS]] [MOVES]
#   tools/calibrate.sh 0 20 0:15 40        # Skill Level 0, 20 games, 40 moves in 15 s
#   tools/calibrate.sh elo:1400 40 1 40    # UCI_LimitStrength with UCI_Elo 1400
#   tools/calibrate.sh full 20             # the full engine, as the reference point
#
# LEVEL is a Skill Level (0..20), elo:N for UCI_LimitStrength with UCI_Elo N,
# or full. FAIRYMAX_ELO=N (default 1900, an assumption, not a measurement)
# turns the Elo difference into a rating. Everything else (OPPONENT,
# ORV_SETTINGS, KEEP, ...) is passed on to tools/xboard_match.sh, which
# installs xboard, polyglot, xvfb and fairymax when they are missing and
# fails on any game that did not end by the rules.
set -euo pipefail

LEVEL=${1:?usage: tools/calibrate.sh LEVEL [GAMES] [MINUTES[:SECONDS]] [MOVES]}
GAMES=${2:-20}
TC=${3:-0:15}
MPS=${4:-40}
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
FAIRYMAX_ELO=${FAIRYMAX_ELO:-1900}

case "$LEVEL" in
  full) options="Skill Level=20,UCI_LimitStrength=false" ;;
  elo:[0-9]*) options="UCI_LimitStrength=true,UCI_Elo=${LEVEL#elo:}" ;;
  [0-9] | 1[0-9] | 20) options="Skill Level=$LEVEL,UCI_LimitStrength=false" ;;
  *) echo "LEVEL must be 0..20, elo:N or full, not '$LEVEL'" >&2; exit 2 ;;
esac
case "$GAMES" in '' | *[!0-9]*) echo "GAMES must be a number, not '$GAMES'" >&2; exit 2 ;; esac

out=$(mktemp /tmp/orv-calibrate-XXXXXX)
trap 'rm -f "$out"' EXIT
echo "calibration: Orv at $options against ${OPPONENT_NAME:-fairymax}"
status=0
UCI=1 UCI_OPTIONS="$options" POSITIONS="${POSITIONS:-$ROOT/tools/soak_openings.fen}" STEP=-2 \
  "$ROOT/tools/xboard_match.sh" "$GAMES" "$TC" "$MPS" | tee "$out" || status=$?

# The match's tally, "Orv: +W =D -L".
tally=$(grep -E '^Orv: \+[0-9]+ =[0-9]+ -[0-9]+$' "$out" | tail -1 || true)
[ -n "$tally" ] || { echo "no result: see the match output above" >&2; exit 1; }
read -r w d l < <(echo "$tally" | sed -E 's/^Orv: \+([0-9]+) =([0-9]+) -([0-9]+)$/\1 \2 \3/')
awk -v w="$w" -v d="$d" -v l="$l" -v anchor="$FAIRYMAX_ELO" -v level="$LEVEL" '
function clamp(s) { return s < 0.001 ? 0.001 : (s > 0.999 ? 0.999 : s) }
function elo(s) { s = clamp(s); return -400 * log(1 / s - 1) / log(10) }
# An end of the interval at 0 or 100 % has no finite Elo.
function bound(s, a) { return s <= 0 ? "-inf" : (s >= 1 ? "+inf" : sprintf("%+.0f", a + elo(s))) }
BEGIN {
  n = w + d + l; if (n == 0) exit 1
  s = (w + d / 2) / n
  # The spread of one game result around the mean, for a normal 95 % interval.
  v = (w * (1 - s) ^ 2 + d * (0.5 - s) ^ 2 + l * s ^ 2) / n
  e = 1.96 * sqrt(v / n)
  lo = s - e < 0 ? 0 : s - e; hi = s + e > 1 ? 1 : s + e
  printf "level %s: +%d =%d -%d, score %.1f %% (95 %%: %.1f to %.1f %%)\n", level, w, d, l, 100 * s, 100 * lo, 100 * hi
  if (w + d == 0 || l + d == 0) {
    # Every game lost or every game won: the interval of the score says
    # little and its Elo has no finite value; play a stronger or weaker level.
    printf "Elo against the opponent: beyond measure (%s every game)\n", w + d == 0 ? "lost" : "won"
    exit 0
  }
  printf "Elo against the opponent %+.0f (95 %%: %s to %s); rating %.0f (%s to %s) with the opponent at %d\n",
    elo(s), bound(lo, 0), bound(hi, 0), anchor + elo(s), bound(lo, anchor), bound(hi, anchor), anchor
}'
exit "$status"
