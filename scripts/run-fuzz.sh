#!/usr/bin/env bash
# Runs each fuzz target for SECONDS, one after another, one process each, from its seeds in
# fuzz/corpus/<target>/. New inputs go to a working corpus in the build directory, never into
# the repository. Prints the executions per target and fails when any target found something;
# the input that broke it is kept as BUILD/findings/<target>-crash-... (or leak-, timeout-, oom-).
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BUILD_DIR SECONDS TARGET..." >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/findings"
passed=0
failed=0
summary=()
for target in "$@"; do
  seeds="$root/fuzz/corpus/$target"
  work="$build/corpus/$target"
  log="$build/findings/$target.log"
  mkdir -p "$work"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$work" "$seeds" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    summary+=("fuzz_$target: ${runs:-?} executions in ${seconds} s, no finding")
  else
    failed=$((failed + 1))
    summary+=("fuzz_$target: FINDING after ${runs:-?} executions (exit $status), see $log")
    tail -n 40 "$log"
  fi
done
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
