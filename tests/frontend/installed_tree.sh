#!/bin/sh
# Installs the build into a temporary prefix and starts the installed engine
# and a tool from an unrelated directory: both must find their data beside
# the installed programs, also after the whole prefix has been moved.
#
#   tests/frontend/installed_tree.sh CMAKE BUILD_DIR
set -eu
CMAKE=$1
BUILD=$2
WORK=$(mktemp -d /tmp/orv-installed-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" >/dev/null
for f in bin/orv bin/orv-perft bin/orv-bench bin/orv-book bin/orv-tune bin/orv-tables \
         share/orv/wqmoves.bin share/orv/bkmoves.bin share/orv/book64d104.bin \
         share/orv/settings.ini share/orv/weights-tuned.txt share/man/man6/orv.6.gz share/doc/orv/README.md; do
  [ -e "$WORK/prefix/$f" ] || fail "the install lacks $f"
done

mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"
unset ORV_DATA

plays() {  # $1: the prefix
  out=$(printf 'new\ne2e4\nquit\n' | "$1/bin/orv" 2>"$WORK/err") || fail "orv in $1 exited with $?: $out"
  echo "$out" | grep -q '^move [a-h][1-8][a-h][1-8]$' || fail "no move from orv in $1: $out"
  echo "$out" | grep -q "^reading bookfile: $1/share/orv/book64d104.bin\.\.\.done\.$" ||
    fail "orv in $1 did not read its book: $out"
  echo "$out" | grep -q 'Error\|ERROR' && fail "orv in $1 complained: $out"
  [ -s "$WORK/err" ] && fail "orv in $1 wrote to stderr: $(cat "$WORK/err")"
  perft=$("$1/bin/orv-perft" 3) || fail "orv-perft in $1 exited with $?"
  echo "$perft" | grep -q '^Nodes searched: 8902$' || fail "orv-perft in $1: $perft"
}

plays "$WORK/prefix"
[ "$("$WORK/prefix/bin/orv" --version)" = "Orv v1.06" ] || fail "--version"
mv "$WORK/prefix" "$WORK/moved"
plays "$WORK/moved"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "the engine wrote into its working directory"
echo "installed tree plays from $WORK/elsewhere"
