#!/usr/bin/env bash
# Runs each libFuzzer target of BUILD (configured with -DPAY_FUZZ=ON) for
# SECONDS (NAME=SECONDS pairs after it give one fuzzer its own time, e.g.
# term_input=600) from its seeds (fuzz/corpus/<name>/, committed) and its working
# corpus (fuzz/corpus-work/<name>/, ignored). libFuzzer exits non-zero on a
# crash, a sanitizer report, a hang past -timeout or a failed check, and
# leaves the input in fuzz/corpus-findings/.
set -euo pipefail
BUILD=${1:?build directory}
SECONDS_EACH=${2:-60}
shift $(($# < 2 ? $# : 2))
declare -A OWN_SECONDS=()
for PAIR in "$@"; do OWN_SECONDS[${PAIR%%=*}]=${PAIR#*=}; done
cd "$(dirname "$0")"
FLAGS=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
mkdir -p corpus-findings
# One fuzzer per *_fuzz.cpp here, as CMake builds them.
for SOURCE in *_fuzz.cpp; do
  T=${SOURCE%.cpp}
  N=${T%_fuzz}
  S=${OWN_SECONDS[$N]:-$SECONDS_EACH}
  mkdir -p corpus-work/$N corpus/$N
  echo "== $T for $S s (log: fuzz/corpus-findings/$N.log)"
  if ! "$BUILD/$T" corpus-work/$N corpus/$N -max_total_time="$S" "${FLAGS[@]}" \
       -artifact_prefix=corpus-findings/$N- >corpus-findings/$N.log 2>&1; then
    tail -n 60 corpus-findings/$N.log
    echo "== $T: FINDING"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec)' corpus-findings/$N.log
done
