#!/usr/bin/env bash
# Installs the build into a temporary staging root (DESTDIR, as packagers do),
# then builds the example application against the installed package and runs
# it, and runs the installed demo on the installed plug-in.
#   install_example.sh <cmake> <build dir> <source dir> <work dir>
set -euo pipefail
cmake=$1 build=$2 source=$3 work=$4
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cached CMAKE_INSTALL_PREFIX)
plugin_dir=$(cached ORV_DESIGNER_PLUGIN_DIR)
[[ $plugin_dir = /* ]] || plugin_dir=$prefix/$plugin_dir

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
stage=$work/stage
DESTDIR=$stage "$cmake" --install "$build" >"$work.install.log" 2>&1 || { cat "$work.install.log" >&2; fail "cmake --install"; }
root=$stage$prefix
plugin=$stage$plugin_dir/libq_orvctrlplugin.so

for f in "$plugin" "$root/lib/libq_orvctrl.so" "$root/include/q_orvctrl/q_orvctrl.h" \
         "$root/lib/cmake/Q_OrvCtrl/Q_OrvCtrlConfig.cmake" "$root/bin/orv_demo"; do
  [ -e "$f" ] || fail "not installed: $f"
done
# Every header the panel's header reaches is installed beside it.
echo '#include <q_orvctrl.h>
#include <qcamerainterface.h>
#include <q_orvprocess.h>
#include <h_common_pro.h>
#include <template_files.h>
#include <camera_settings_file.h>
int main() { return 0; }' >"$work/headers.cpp"
opencv_flags=$(pkg-config --cflags opencv4)
qt_flags=$(pkg-config --cflags Qt5Widgets)
# shellcheck disable=SC2086
c++ -std=c++17 -fPIC -fsyntax-only -I"$root/include/q_orvctrl" $opencv_flags $qt_flags "$work/headers.cpp" \
  || fail "installed headers do not compile on their own"
if grep -E 'Designer|UiPlugin' "$root"/lib/cmake/Q_OrvCtrl/*.cmake; then
  fail "the package names Qt Designer's libraries"
fi
readelf -d "$plugin" | grep -q 'R.*PATH.*\$ORIGIN' || fail "the plug-in has no \$ORIGIN run path"

# The example, built as an integrator builds it.
"$cmake" -S "$source/examples/panel_window" -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root" >"$work/example.configure.log" 2>&1 \
  || { cat "$work/example.configure.log" >&2; fail "configuring the example"; }
"$cmake" --build "$work/example" >"$work/example.build.log" 2>&1 \
  || { cat "$work/example.build.log" >&2; fail "building the example"; }
example=$work/example/panel_window
readelf -d "$example" | grep -q 'NEEDED.*libq_orvctrl\.so' || fail "the example does not link libq_orvctrl"
readelf -d "$example" | grep -E 'NEEDED.*(Designer|UiPlugin)' && fail "the example links Qt Designer's libraries"

# Its form creates the real panel: the panel's camera driver starts the SDK.
mkdir -p "$work/example/setting"
QT_QPA_PLATFORM=offscreen ORV_CAMERA=virtual "$example" --quit-after 1500 >"$work/example.run.log" 2>&1 \
  || { cat "$work/example.run.log" >&2; fail "the example did not run"; }
grep -q 'GXInitLib ok' "$work/example.run.log" || { cat "$work/example.run.log" >&2; fail "no panel in the example"; }
grep -q 'read_sys_set open error' "$work/example.run.log" || fail "the panel did not look for its settings"

# The installed demo on the installed plug-in: its run path finds the
# installed libraries.
QT_QPA_PLATFORM=offscreen ORV_CAMERA=virtual "$root/bin/orv_demo" --plugin-file "$plugin" --auto-open \
  --frames 2 --screenshot "$work/installed.png" --quit-after 60 >"$work/demo.run.log" 2>&1 \
  || { cat "$work/demo.run.log" >&2; fail "the installed demo did not show frames"; }
[ -s "$work/installed.png" ] || fail "no screenshot from the installed demo"
echo "installed, example built and run, installed plug-in shows frames"
