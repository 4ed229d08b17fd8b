#!/usr/bin/env bash
# Runs one benchmark of a benchmark program with --benchmark_format=json and checks
# that standard output is JSON with that benchmark's result in it.
# Usage: tests/benchmark_json.sh PROGRAM FILTER
set -euo pipefail
program=$1
filter=$2
out=$(mktemp "${TMPDIR:-/tmp}/korvanda-bench.XXXXXX")
trap 'rm -f "$out"' EXIT
"$program" --benchmark_format=json --benchmark_min_time=0.001 --benchmark_filter="$filter" >"$out"
python3 - "$out" "$filter" <<'PY'
import json, sys
try:
    with open(sys.argv[1], encoding="utf-8") as f:
        report = json.load(f)
except ValueError as e:
    sys.exit(f"standard output is not JSON: {e}\n" + open(sys.argv[1], errors="replace").read()[:2000])
names = [b["name"] for b in report.get("benchmarks", [])]
if not names:
    sys.exit(f"no benchmark matching {sys.argv[2]} in the report")
print("benchmarks reported:", ", ".join(names))
PY
