#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time on its committed corpus under
# fuzz/corpus/<target>, which holds the seeds and every input that once failed. New inputs the
# fuzzer finds go to a scratch corpus in the build folder, crashes to build/fuzz/artifacts.
#
#     scripts/fuzz.sh                 every target, FUZZ_SECONDS (30) each
#     FUZZ_SECONDS=300 scripts/fuzz.sh scenario
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(scenario filter hex preferences gesture_stream)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
status=0
for target in "${targets[@]}"; do
    scratch="build/fuzz/corpus/$target"
    artifacts="build/fuzz/artifacts/$target/"
    mkdir -p "$scratch" "$artifacts"
    log="build/fuzz/$target.log"
    echo "fuzz: $target for ${seconds}s" >&2
    if "build/fuzz/bin/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
        echo "fuzz: $target clean, ${runs:-?} executions" >&2
    else
        echo "fuzz: $target FAILED; see $log and $artifacts (keep the input under fuzz/corpus/$target once fixed)" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit $status
