#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, then the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the camera,
# frame-path and engine tests under ThreadSanitizer, and a short run of each
# fuzzer.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${ORV_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen

stage() { printf '\n=== %s (%s UTC) ===\n' "$*" "$(date -u +%T)"; }

# Names of the tests carrying a label; every test is named after its target.
tests_labelled() { ctest --test-dir "$1" -N -L "$2" | sed -n 's/^ *Test *#[0-9]*: *//p'; }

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

# Only the frame-path tests and the engine's tests, whose loops run on
# OpenCV's thread pool, run here, so only they (and the plug-in they load)
# are built.
stage "ThreadSanitizer: camera, frame path and engine"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DORV_SANITIZE=thread -DORV_BUILD_BENCH=OFF
mapfile -t tsan_targets < <(tests_labelled "$root/build-tsan" 'frame-path|engine')
cmake --build "$root/build-tsan" -j "$jobs" --target q_orvctrlplugin "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L 'frame-path|engine'

stage "fuzzers, short runs"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DORV_SANITIZE=address,undefined \
  -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
mapfile -t fuzz_targets < <(tests_labelled "$root/build-fuzz" fuzz)
cmake --build "$root/build-fuzz" -j "$jobs" --target "${fuzz_targets[@]}"
ctest --test-dir "$root/build-fuzz" --output-on-failure -j "$jobs" -L fuzz
