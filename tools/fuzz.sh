#!/usr/bin/env bash
# Builds the libFuzzer targets when needed (in build-fuzz/, with clang++) and runs one of them
# from its committed corpus, with the shared dictionary and a 5-second limit per input.
# Usage: tools/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]     (SECONDS: 60 by default)
#        tools/fuzz.sh list
# New inputs the run finds go to build-fuzz/corpus/TARGET (the committed corpus is only read);
# a crash, leak, sanitizer report, timeout or out-of-memory input goes to build-fuzz/findings/
# and the script exits non-zero. ZELKC_FUZZ_BUILD names another build folder.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZELKC_FUZZ_BUILD:-$source_dir/build-fuzz}
targets=(preprocessor script options include_scanner masks time_texts)

usage() {
  echo "usage: tools/fuzz.sh TARGET [SECONDS] [libFuzzer flags...]; targets: ${targets[*]}" >&2
  exit 2
}

[[ $# -ge 1 ]] || usage
target=$1
shift
if [[ $target == list ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
[[ " ${targets[*]} " == *" $target "* ]] || usage
seconds=60
if [[ $# -ge 1 && $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DZELKC_FUZZ=ON \
    -DZELKC_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 4)" --target "fuzz_$target" >/dev/null

work=$build_dir/corpus/$target
findings=$build_dir/findings
mkdir -p "$work" "$findings"
exec "$build_dir/tests/fuzz/fuzz_$target" -timeout=5 -max_total_time="$seconds" \
  -dict="$source_dir/tests/fuzz/zelkc.dict" -artifact_prefix="$findings/$target-" \
  -print_final_stats=1 "$@" "$work" "$source_dir/tests/fuzz/corpus/$target"
