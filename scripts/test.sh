#!/usr/bin/env bash
# Installs what is missing, checks that every source agrees with clang-format
# (scripts/format-check.sh), configures the sanitizer build, builds everything and runs every
# test, then runs each fuzz target for a bounded time on its corpus (scripts/fuzz.sh). This is
# the project's one test command; CI runs exactly this.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/format-check.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug -j "$(nproc)"
./scripts/fuzz.sh
