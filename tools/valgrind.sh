#!/usr/bin/env bash
# Runs the end-to-end suite with every zelkc run under valgrind memcheck: any memory error, or
# a leak of a definitely or indirectly lost block, fails the run (status 99) and so its case.
# Usage: tools/valgrind.sh [ZELKC [CASE_FILE...]]
# Without ZELKC, zelkc is built in build-valgrind/ first; without case files, every
# tests/e2e/*.case is played, several files at once. valgrind's reports go to a log folder
# (printed at the end when not empty), so that the cases' expected standard error still holds.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)

if [[ $# -ge 1 ]]; then
  zelkc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  shift
else
  build_dir=$source_dir/build-valgrind
  cmake -S "$source_dir" -B "$build_dir" -DZELKC_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$jobs" --target zelkc >/dev/null
  zelkc=$build_dir/src/driver/zelkc
fi
if [[ $# -ge 1 ]]; then
  cases=("$@")
else
  cases=("$source_dir"/tests/e2e/*.case)
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/zelkc-valgrind.XXXXXX")
valgrind=(valgrind -q --error-exitcode=99 --leak-check=full
          --errors-for-leak-kinds=definite,indirect --log-file="$logs/vg.%p.log")
# A run under valgrind is some tens of times slower; 60 s would fail the slow cases.
export ZELKC_VALGRIND_LOGS=$logs
printf '%s\n' "${cases[@]}" | xargs -P "$jobs" -I{} sh -c '
  out="$ZELKC_VALGRIND_LOGS/$(basename "$1" .case).out"
  python3 "$2/tests/e2e_runner.py" --zelkc "$3" --timeout 900 --wrap "$4" "$1" >"$out" 2>&1 ||
    { echo "FAILED: $1"; grep -v "^PASS " "$out"; exit 1; }
  tail -n 1 "$out" | sed "s|^|$(basename "$1"): |"' sh {} "$source_dir" "$zelkc" "${valgrind[*]}" &&
  status=0 || status=$?

find "$logs" -name 'vg.*.log' -empty -delete
if compgen -G "$logs/vg.*.log" >/dev/null; then
  echo "valgrind reports (in $logs):"
  cat "$logs"/vg.*.log
  status=1
fi
if [[ $status -eq 0 ]]; then
  rm -rf "$logs"
  echo "valgrind: every case passed, no errors and no leaks"
fi
exit $status
