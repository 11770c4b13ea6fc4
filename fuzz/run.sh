#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a number of seconds each.
#   fuzz/run.sh BUILD_DIR SECONDS [target ...]
# Each target starts from its seed corpus (fuzz/corpus/<target>) and the
# regression inputs (fuzz/regressions/<target>); new inputs it finds collect
# in BUILD_DIR/fuzz-corpus/<target>, its log in BUILD_DIR/fuzz-logs. A target
# that fails leaves its reproducer in BUILD_DIR/fuzz-artifacts/<target>/; the
# script names it and ends with status 1 once every target has run.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [target ...]}
seconds=${2:-60}
shift 2 || shift $#
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    targets+=("$name")
  done
fi

# Per-target limits: input size and the time one input may take (a session
# runs searches on threads; the others are quick).
max_len() {
  case $1 in
    fen_moves) echo 256 ;;
    uci_session|xboard_session) echo 2048 ;;
    movetables) echo 81 ;;
    *) echo 8192 ;;
  esac
}

# The move-table edits are short and each input is slow (ten files read, a
# perft run): start at the full length instead of growing to it.
len_control() {
  case $1 in
    movetables) echo -len_control=0 ;;
    *) echo -len_control=100 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${targets[@]}"; do
  bin="$build/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "fuzz: $bin is not built" >&2
    failed+=("$t (not built)")
    continue
  fi
  work="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t/"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")" "fuzz/corpus/$t"
  seeds=("fuzz/corpus/$t")
  [ -d "fuzz/regressions/$t" ] && seeds+=("fuzz/regressions/$t")
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  before=$(ls "$artifacts" | wc -l)
  "$bin" "$work" "${seeds[@]}" "${dict[@]}" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
    $(len_control "$t") -timeout=60 -rss_limit_mb=3072 -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1
  status=$?
  summary=$(grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -1)
  if [ $status -ne 0 ] || [ "$(ls "$artifacts" | wc -l)" -ne "$before" ]; then
    reproducer=$(ls -t "$artifacts" | head -1)
    echo "fuzz: $t FAILED; reproducer: $artifacts$reproducer (log: $log)"
    grep -E 'FUZZ ORACLE FAILED|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$log" | head -5
    failed+=("$t: $artifacts$reproducer")
  else
    echo "fuzz: $t ok, $seconds s: $summary"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failures:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
