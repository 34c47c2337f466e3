#!/usr/bin/env bash
# Configures, builds and runs the whole test suite (unit and end-to-end) in one build folder.
# Usage: tools/test.sh BUILD_DIR [extra cmake arguments...]   (the README's test command)
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: tools/test.sh BUILD_DIR [cmake arguments...]" >&2
  exit 2
fi
build_dir=$1
shift
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)

cmake -S "$source_dir" -B "$build_dir" "$@"
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
