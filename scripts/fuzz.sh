#!/usr/bin/env bash
# Builds the fuzz build (clang, libFuzzer, the sanitizers, the memory guard) in
# build-fuzz and runs every target for the given seconds each (default 60), at most
# KORVANDA_FUZZ_JOBS (6) at a time; prints executions and findings per target.
# New findings stay in build-fuzz/findings/TARGET; the working corpus in build-fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${1:-60}
jobs=${KORVANDA_FUZZ_JOBS:-6}
# Absolute: the targets run in a temporary folder of their own.
build=$PWD/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDA_FUZZ=ON \
  -DKORVANDA_MEMORY_GUARD=ON -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
targets=$(cd "$build/fuzz" && ls -- *_fuzz)
run() {
  local target=$1 kind=${1%_fuzz}
  local corpus=$build/corpus/$kind findings=$build/findings/$kind log=$build/logs/$kind.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # The whole program's runs take as long as their scripts: short ones.
  local max_len=4096
  [ "$kind" = frontend ] && max_len=96
  local dict=()
  [ -f "fuzz/$kind.dict" ] && dict=(-dict="$PWD/fuzz/$kind.dict")
  # Forked workers go on after a finding; each one is saved in the findings folder.
  "$build/fuzz/$target" "$corpus" "$PWD/fuzz/corpus/$kind" "${dict[@]}" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -max_len="$max_len" -close_fd_mask=1 -detect_leaks=0 -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || true
}
# Seeds from the demo content the build made.
mkdir -p "$build"/corpus/{obr,ssp,cmf,wav,ssv}
cp -n "$build"/demo/GRAFIKA/*.obr "$build/corpus/obr/" 2>/dev/null || true
cp -n "$build"/demo/*.ssp "$build/corpus/ssp/" 2>/dev/null || true
cp -n "$build"/demo/*.cmf "$build"/demo/INTRO/*.cmf "$build/corpus/cmf/" 2>/dev/null || true
cp -n "$build"/demo/ZVUKY/*.wav "$build/corpus/wav/" 2>/dev/null || true
cp -n "$build"/demo/intro.ssv "$build/corpus/ssv/" 2>/dev/null || true
export -f run
export build seconds
printf '%s\n' "$targets" | xargs -P "$jobs" -I{} bash -c 'run {}'
printf '%-18s %12s %9s\n' target executions findings
for target in $targets; do
  kind=${target%_fuzz}
  log=$build/logs/$kind.log
  # fork mode reports "#N: cov ..." lines, N the executions so far
  execs=$( (grep -ao '^#[0-9]*' "$log" || true) | tail -1 | tr -d '#')
  found=$(find "$build/findings/$kind" -type f | wc -l)
  printf '%-18s %12s %9s\n' "$kind" "${execs:-0}" "$found"
done
