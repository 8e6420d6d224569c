#!/usr/bin/env bash
# Lists every C++ source and header under version control that clang-format (with the
# repository's .clang-format) would change, and fails when there is one. It changes nothing:
# run `clang-format -i <file>` on what it lists.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r -d '' file; do
    if ! clang-format --style=file "$file" | cmp -s - "$file"; then
        echo "format: $file differs from clang-format" >&2
        status=1
    fi
done < <(git ls-files -z -- '*.cpp' '*.h')
exit $status
