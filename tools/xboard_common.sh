# Helpers shared by the scripts that drive the real xboard headless; they
# source this file.

# apt-get installs the packages named, if any (the callers list the missing ones).
install_packages() {
  [ $# -gt 0 ] || return 0
  echo "installing $*"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
}

# Ends the xboard whose id is in PIDFILE (politely, then by force) and waits
# for the xvfb-run wrapper WRAPPER_PID.
stop_xboard() {
  local pidfile=$1 wrapper=$2 xpid
  if [ -f "$pidfile" ]; then
    xpid=$(cat "$pidfile")
    kill "$xpid" 2>/dev/null || true
    for _ in 1 2 3 4 5; do kill -0 "$xpid" 2>/dev/null || break; sleep 1; done
    kill -9 "$xpid" 2>/dev/null || true
  fi
  wait "$wrapper" 2>/dev/null || true
}

# Copies the engine's run directory (move tables, and the book and settings
# if any) from BUILD/run into DIR.
prepare_engine_dir() {
  local build=$1 dir=$2
  mkdir -p "$dir"
  cp "$build"/run/* "$dir"/ 2>/dev/null || true
  [ -f "$dir/wqmoves.bin" ] || { echo "no move tables in $build/run" >&2; return 2; }
}

# Starts xboard headless in the background with the arguments given: HOME is
# WORK (the user's own xboard settings stay untouched), xboard's id goes to
# WORK/xboard.pid and its output to WORK/xboard.out. XBOARD_WRAPPER is set to
# the id of the xvfb-run wrapper, for stop_xboard. XVFB_SERVER=N picks the X
# display number (for xboards started side by side); otherwise a free one.
start_xboard() {
  local work=$1
  shift
  local display=(-a)
  [ -n "${XVFB_SERVER:-}" ] && display=(-n "$XVFB_SERVER")
  HOME="$work" xvfb-run "${display[@]}" sh -c '
    pidfile=$1; shift
    /usr/games/xboard "$@" & echo $! > "$pidfile"; wait' xboard "$work/xboard.pid" "$@" \
    >"$work/xboard.out" 2>&1 &
  XBOARD_WRAPPER=$!
}

# The number of games saved in the PGN file PGN so far.
games_saved() { [ -f "$1" ] && grep -c '^\[Result ' "$1" || echo 0; }

# Waits until the PGN file holds GAMES games, xboard has ended, or the clock
# passes DEADLINE (seconds since the epoch); with LOG and IDLE, also when the
# file LOG (xboard's debug log) has not grown for IDLE seconds: nobody is
# moving. Returns 1 in all but the first case.
wait_for_games() {
  local pgn=$1 games=$2 wrapper=$3 deadline=$4 log=${5:-} idle=${6:-0} saved size last_size=-1 since
  since=$(date +%s)
  while :; do
    saved=$(games_saved "$pgn")
    [ "$saved" -ge "$games" ] && return 0
    if ! kill -0 "$wrapper" 2>/dev/null; then
      echo "xboard ended after $saved of $games games" >&2
      return 1
    fi
    if [ "$(date +%s)" -gt "$deadline" ]; then
      echo "match did not finish in time ($saved of $games games saved)" >&2
      return 1
    fi
    if [ -n "$log" ] && [ "$idle" -gt 0 ]; then
      size=$(stat -c %s "$log" 2>/dev/null || echo 0)
      [ "$size" != "$last_size" ] && { last_size=$size; since=$(date +%s); }
      if [ $(($(date +%s) - since)) -gt "$idle" ]; then
        echo "no engine output for $idle seconds ($saved of $games games saved)" >&2
        return 1
      fi
    fi
    sleep 2
  done
}

# Protocol lines that the first engine answered with a complaint, counted,
# from xboard's debug log DEBUG. (The settings message at start-up answers no
# line; it appears whenever the run directory has no settings.ini.)
first_engine_complaints() {
  [ -f "$1" ] || return 0
  grep -E '<first *: *(wrong move or unknown command|Error|could not parse)' "$1" |
    grep -v 'Error in settings file' | sed 's/^[0-9]* *//' | sort | uniq -c || true
}
