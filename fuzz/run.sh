#!/usr/bin/env bash
# Runs the libFuzzer targets for longer than the ctest runs do.
#   fuzz/run.sh [seconds per target] [target ...]
# Builds the fuzz tree (clang, ASan+UBSan) into build-fuzz if needed, fuzzes
# each target from its seed corpus into build-fuzz/fuzz/long/<target>/, and
# leaves findings in build-fuzz/fuzz/long/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORV_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(sys_settings template_list template_bitmap picture_file learning_page frame_callback)
jobs=${ORV_JOBS:-$(nproc)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DORV_SANITIZE=address,undefined \
  -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
long=$build/fuzz/long
mkdir -p "$long/artifacts"
status=0
for t in "${targets[@]}"; do
  mkdir -p "$long/$t"
  echo "=== fuzz_$t, $seconds s"
  rc=0
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$long/artifacts/$t-" \
    "$long/$t" "$root/fuzz/corpus/$t" >"$long/$t.log" 2>&1 || rc=$?
  grep -E '^stat::|ERROR|invariant|Test unit written' "$long/$t.log" || true
  [ "$rc" -eq 0 ] || status=1
done
exit $status
