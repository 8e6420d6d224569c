#!/usr/bin/env bash
# Installs what is missing, checks that every source agrees with clang-format
# (scripts/format-check.sh), configures the sanitizer build, builds everything and runs every
# test, then runs each fuzz target for a bounded time on its corpus (scripts/fuzz.sh) and plays
# the examples and the demo with the fuzz build's clang sanitizers (scripts/play-clang.sh). This is
# the project's one test command; CI runs exactly this. It ends with one summary line: the
# tests passed and failed, the fuzzers clean and failed, and the time taken.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
./scripts/setup.sh
./scripts/format-check.sh
cmake --preset debug
cmake --build --preset debug

mkdir -p build/debug
status=0
ctest --preset debug -j "$(nproc)" 2>&1 | tee build/debug/test-summary.log || status=1
./scripts/fuzz.sh 2> >(tee build/debug/fuzz-summary.log >&2) || status=1
wait
./scripts/play-clang.sh 2> >(tee build/debug/play-clang-summary.log >&2) || status=1
wait

total=$(grep -o 'tests failed out of [0-9]*' build/debug/test-summary.log | grep -o '[0-9]*$' || echo 0)
failed=$(grep -o '[0-9]* tests failed out of' build/debug/test-summary.log | grep -o '^[0-9]*' || echo 0)
clean=$(grep -c '^fuzz: .* clean' build/debug/fuzz-summary.log || true)
broken=$(grep -c '^fuzz: .* FAILED' build/debug/fuzz-summary.log || true)
played=$(grep -c '^play-clang: .* clean' build/debug/play-clang-summary.log || true)
unsound=$(grep -c '^play-clang: .* FAILED' build/debug/play-clang-summary.log || true)
echo "test.sh: $((total - failed)) passed, $failed failed; fuzzers: $clean clean, $broken failed; clang plays: $played clean, $unsound failed; $(($(date +%s) - started)) s"
exit $status
