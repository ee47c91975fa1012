#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, then the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the camera and
# frame-path tests under ThreadSanitizer, and a short run of each fuzzer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${ORV_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

stage() { printf '\n=== %s ===\n' "$*"; }

stage "release build and tests"
ORV_BUILD_DIR=$root/build "$root/scripts/setup.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
ORV_BUILD_DIR=$root/build-asan "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Debug \
  -DORV_SANITIZE=address,undefined -DORV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE no-asan

stage "ThreadSanitizer: camera and frame path"
ORV_BUILD_DIR=$root/build-tsan "$root/scripts/setup.sh" -DCMAKE_BUILD_TYPE=Debug \
  -DORV_SANITIZE=thread -DORV_BUILD_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L frame-path

stage "fuzzers, short runs"
ORV_BUILD_DIR=$root/build-fuzz "$root/scripts/setup.sh" -DCMAKE_CXX_COMPILER=clang++ \
  -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
ctest --test-dir "$root/build-fuzz" --output-on-failure -j "$jobs" -L fuzz
