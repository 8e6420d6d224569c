#!/usr/bin/env bash
# Installs what is missing, checks that every source agrees with clang-format
# (scripts/format-check.sh), configures the sanitizer build, builds everything and runs every
# test, then runs each fuzz target for a bounded time on its corpus (scripts/fuzz.sh) and plays
# the examples and the demo with the fuzz build's clang sanitizers (scripts/play-clang.sh). This is
# the project's one test command; CI runs exactly this. It ends with one summary line: the
# tests passed and failed, the fuzzers and the clang plays clean and failed, what else failed,
# and the time taken.
# The line is printed also when formatting, configuring or building fails, and the command
# then still exits non-zero; sources that clang-format would change do not stop the tests.
set -uo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
failures=()
summary() {
    local total=0 failed=0 clean=0 broken=0 played=0 unsound=0
    if [ -f build/debug/test-summary.log ]; then
        total=$(grep -o 'tests failed out of [0-9]*' build/debug/test-summary.log | grep -o '[0-9]*$' || echo 0)
        failed=$(grep -o '[0-9]* tests failed out of' build/debug/test-summary.log | grep -o '^[0-9]*' || echo 0)
    fi
    if [ -f build/debug/fuzz-summary.log ]; then
        clean=$(grep -c '^fuzz: .* clean' build/debug/fuzz-summary.log || true)
        broken=$(grep -c '^fuzz: .* FAILED' build/debug/fuzz-summary.log || true)
    fi
    if [ -f build/debug/play-clang-summary.log ]; then
        played=$(grep -c '^play-clang: .* clean' build/debug/play-clang-summary.log || true)
        unsound=$(grep -c '^play-clang: .* FAILED' build/debug/play-clang-summary.log || true)
    fi
    local also=""
    if [ ${#failures[@]} -gt 0 ]; then
        also="; ${failures[*]} failed"
    fi
    echo "test.sh: $((total - failed)) passed, $failed failed; fuzzers: $clean clean, $broken failed; clang plays: $played clean, $unsound failed$also; $(($(date +%s) - started)) s"
}

# Earlier runs' logs must not be counted as this run's.
rm -f build/debug/test-summary.log build/debug/fuzz-summary.log build/debug/play-clang-summary.log
if ! ./scripts/setup.sh; then
    failures+=(setup)
    summary
    exit 1
fi
./scripts/format-check.sh || failures+=(formatting)
if ! cmake --preset debug; then
    failures+=(configuring)
    summary
    exit 1
fi
if ! cmake --build --preset debug; then
    failures+=(building)
    summary
    exit 1
fi

status=0
[ ${#failures[@]} -eq 0 ] || status=1
mkdir -p build/debug
ctest --preset debug -j "$(nproc)" 2>&1 | tee build/debug/test-summary.log || status=1
./scripts/fuzz.sh 2> >(tee build/debug/fuzz-summary.log >&2) || status=1
wait
./scripts/play-clang.sh 2> >(tee build/debug/play-clang-summary.log >&2) || status=1
wait
summary
exit $status
