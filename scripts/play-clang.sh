#!/usr/bin/env bash
# Plays every example and the demo with sbsim and the extension from the fuzz build (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer). clang checks what GCC's sanitizer cannot:
# a call through a function pointer of the wrong type, such as a method asked for with a
# return type it does not have. Any report fails the script, as does a run that fails.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target sbsim Nimbrel

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/play-clang-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
sbsim=build/fuzz/bin/sbsim
# Each run on a root of its own, so that one that dies cannot put the next in safe mode.
root() {
    mkdir -p "$scratch/$1/Library/MobileSubstrate/DynamicLibraries" "$scratch/$1/Library/Preferences"
    cp build/fuzz/root/Library/MobileSubstrate/DynamicLibraries/Nimbrel.* "$scratch/$1/Library/MobileSubstrate/DynamicLibraries/"
    echo "$scratch/$1"
}
status=0
for example in examples/*.json; do
    name=$(basename "$example" .json)
    if "$sbsim" run "$example" --root "$(root "$name-root")" --trace "$scratch/$name.jsonl" --frames "$scratch" 2>"$scratch/$name.err"; then
        echo "play-clang: $example clean" >&2
    else
        echo "play-clang: $example FAILED" >&2
        cat "$scratch/$name.err" >&2
        status=1
    fi
done
if "$sbsim" demo --root "$(root demo-root)" --out "$scratch/demo" >/dev/null 2>"$scratch/demo.err"; then
    echo "play-clang: demo clean" >&2
else
    echo "play-clang: demo FAILED" >&2
    cat "$scratch/demo.err" >&2
    status=1
fi
exit $status
