#!/usr/bin/env bash
# Installs what is missing, builds the optimised build and plays the built-in demo: a few
# applications opened, a swipe over the router's cells that launches one, the previous-
# application button, a fast swipe handed back to SpringBoard, and the pruning at start-up.
# The trace, the frames and contact-sheet.png go to demo-output/ in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release
cmake --build --preset release --target sbsim Nimbrel
./build/release/bin/sbsim demo --out "$PWD/demo-output"
echo "demo: open $PWD/demo-output/contact-sheet.png (the frames are beside it)"
