#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: first once on each input kept as a
# regression case (tests/fuzz/regressions/<name>/, inputs that once crashed
# it), then fuzzing from its seeds (tests/fuzz/seeds/<name>/). A crash fails
# and names the input; keep it under regressions/ once the fault is fixed.
#   run_fuzzer.sh <fuzzer> <tests/fuzz folder> <name> <seconds> <work folder>
set -euo pipefail
FUZZER=$1 SOURCE=$2 NAME=$3 TIME=$4 WORK=$5
rm -rf "$WORK"
mkdir -p "$WORK/corpus"
shopt -s nullglob
regressions=("$SOURCE/regressions/$NAME"/*)
if [ "${#regressions[@]}" -gt 0 ]; then
  "$FUZZER" -rss_limit_mb=2048 "${regressions[@]}" 2>"$WORK/regressions.log" ||
    { cat "$WORK/regressions.log" >&2; echo "FAIL: a regression input of $NAME crashes it" >&2; exit 1; }
fi
seeds=("$SOURCE/seeds/$NAME"/*)
[ "${#seeds[@]}" -gt 0 ] && cp "${seeds[@]}" "$WORK/corpus/"
if ! "$FUZZER" -max_total_time="$TIME" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$WORK/" \
  -print_final_stats=1 "$WORK/corpus" 2>"$WORK/fuzz.log"; then
  tail -n 60 "$WORK/fuzz.log" >&2
  for crash in "$WORK"/crash-* "$WORK"/timeout-* "$WORK"/oom-*; do
    echo "FAIL: $NAME found $crash; base64 of it:" >&2
    base64 -w 0 "$crash" >&2
    echo >&2
  done
  exit 1
fi
grep -E '^stat::number_of_executed_units' "$WORK/fuzz.log" || true
echo "$NAME: no crash in $TIME s"
