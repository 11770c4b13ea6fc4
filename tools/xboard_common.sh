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
