#!/usr/bin/env bash
# Installs the project and builds the example application against the
# installed package, runs it, and runs the installed demo on the installed
# plug-in, and checks that the installed plug-in finds its libraries. Two
# ways, as integrators and packagers install:
#   staged  the test's own build tree into a staging root (DESTDIR)
#   prefix  a fresh build with the default layout, installed with a prefix
#           chosen only at install time (cmake --install --prefix); Qt
#           Designer then loads it from there through QT_PLUGIN_PATH
#   install_example.sh staged|prefix <cmake> <build dir> <source dir> <work dir>
set -euo pipefail
mode=$1 cmake=$2 build=$3 source=$4 work=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
logged() { # logged <log> <command...>: runs it, shows the log if it fails
  local log=$1; shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$*"; }
}

cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

rm -rf "$work"
mkdir -p "$work"
case $mode in
  staged)
    prefix=$(cached "$build" CMAKE_INSTALL_PREFIX)
    plugin_dir=$(cached "$build" ORV_DESIGNER_PLUGIN_DIR)
    [[ $plugin_dir = /* ]] || plugin_dir=$prefix/$plugin_dir
    stage=$work/stage
    DESTDIR=$stage logged "$work/install.log" "$cmake" --install "$build"
    root=$stage$prefix
    plugin=$stage$plugin_dir/libq_orvctrlplugin.so
    ;;
  prefix)
    root=$work/prefix
    logged "$work/configure.log" "$cmake" -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF
    logged "$work/build.log" "$cmake" --build "$work/build" -j "${ORV_JOBS:-4}"
    logged "$work/install.log" "$cmake" --install "$work/build" --prefix "$root"
    plugin_path=$root/$(cached "$work/build" CMAKE_INSTALL_LIBDIR)/qt5/plugins
    plugin=$plugin_path/designer/libq_orvctrlplugin.so
    ;;
  *) fail "unknown mode $mode" ;;
esac

for f in "$plugin" "$root/lib/libq_orvctrl.so" "$root/include/q_orvctrl/q_orvctrl.h" \
         "$root/lib/cmake/Q_OrvCtrl/Q_OrvCtrlConfig.cmake" "$root/bin/orv_demo"; do
  [ -e "$f" ] || fail "not installed: $f"
done
# Every header the panel's header reaches is installed beside it.
echo '#include <q_orvctrl.h>
#include <qcamerainterface.h>
#include <frame_handover.h>
#include <q_orvprocess.h>
#include <ctemplateproperty.h>
#include <h_common_pro.h>
#include <template_files.h>
#include <camera_settings_file.h>
int main() { return 0; }' >"$work/headers.cpp"
opencv_flags=$(pkg-config --cflags opencv4)
qt_flags=$(pkg-config --cflags Qt5Widgets)
# shellcheck disable=SC2086
c++ -std=c++17 -fPIC -fsyntax-only -I"$root/include/q_orvctrl" $opencv_flags $qt_flags "$work/headers.cpp" \
  || fail "installed headers do not compile on their own"
# Each installed header alone, and none of the libraries' other headers
# reachable from the prefix.
ls "$root/include/q_orvctrl" >"$work/installed_headers.txt"
# shellcheck disable=SC2086
"$(dirname "$0")/host_headers.sh" c++ "$work/installed_headers.txt" "$build/tests/demo/library_folders.txt" \
  -I"$root/include/q_orvctrl" $opencv_flags $qt_flags >"$work/host_headers.log" 2>&1 \
  || { cat "$work/host_headers.log" >&2; fail "a host of the prefix sees more or less than the installed headers"; }
if grep -E 'Designer|UiPlugin' "$root"/lib/cmake/Q_OrvCtrl/*.cmake; then
  fail "the package names Qt Designer's libraries"
fi
readelf -d "$plugin" | grep -q 'R.*PATH.*\$ORIGIN' || fail "the plug-in has no \$ORIGIN run path"
readelf -d "$plugin" | grep 'R.*PATH' | grep -qE '[[:]/' && fail "the plug-in's run path names a fixed directory"
# The installed plug-in finds the installed libraries, not the build tree's.
LD_LIBRARY_PATH= ldd "$plugin" >"$work/ldd.log" 2>&1 || { cat "$work/ldd.log" >&2; fail "ldd $plugin"; }
grep -q 'not found' "$work/ldd.log" && { cat "$work/ldd.log" >&2; fail "the installed plug-in misses a library"; }
for lib in q_orvctrl q_orvdriver q_orvrecords q_orvprocess; do
  grep -q "lib$lib\.so.* => $root/" "$work/ldd.log" \
    || { cat "$work/ldd.log" >&2; fail "the plug-in does not take the installed lib$lib"; }
done

# The example, built as an integrator builds it.
logged "$work/example.configure.log" "$cmake" -S "$source/examples/panel_window" -B "$work/example" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$root"
logged "$work/example.build.log" "$cmake" --build "$work/example"
example=$work/example/panel_window
readelf -d "$example" | grep -q 'NEEDED.*libq_orvctrl\.so' || fail "the example does not link libq_orvctrl"
readelf -d "$example" | grep -E 'NEEDED.*(Designer|UiPlugin)' && fail "the example links Qt Designer's libraries"

# Its form creates the real panel: the panel's camera driver starts the SDK.
QT_QPA_PLATFORM=offscreen ORV_CAMERA=virtual "$example" --quit-after 1500 >"$work/example.run.log" 2>&1 \
  || { cat "$work/example.run.log" >&2; fail "the example did not run"; }
grep -q 'GXInitLib ok' "$work/example.run.log" || { cat "$work/example.run.log" >&2; fail "no panel in the example"; }
grep -q 'read_sys_set open error' "$work/example.run.log" || fail "the panel did not look for its settings"

# The installed demo on the installed plug-in: its run path finds the
# installed libraries.
XDG_DATA_HOME=$work/xdg QT_QPA_PLATFORM=offscreen ORV_CAMERA=virtual "$root/bin/orv_demo" --auto-open \
  --frames 2 --screenshot "$work/installed.png" --quit-after 60 >"$work/demo.run.log" 2>&1 \
  || { cat "$work/demo.run.log" >&2; fail "the installed demo did not show frames"; }
[ -s "$work/installed.png" ] || fail "no screenshot from the installed demo"
grep -q "demo: plug-in $plugin" "$work/demo.run.log" || { cat "$work/demo.run.log" >&2; fail "the demo used another plug-in"; }
# Its settings go to the user's own data directory, never into <prefix>/bin.
user_setting=$work/xdg/orv_demo/setting
grep -qF "demo: settings in $user_setting (this user's own)" "$work/demo.run.log" \
  || { cat "$work/demo.run.log" >&2; fail "the installed demo did not say where its settings are"; }
[ -s "$user_setting/sys_setting.xml" ] || fail "the installed demo did not prepare $user_setting"
[ -e "$root/bin/setting" ] && fail "the installed demo wrote $root/bin/setting"
# Qt Designer on the prefix, as the README tells.
if [ "$mode" = prefix ]; then
  "$(dirname "$0")/designer_loads_plugin.sh" /usr/lib/qt5/bin/designer "$plugin_path" "$work/designer" \
    >"$work/designer.check.log" 2>&1 || { cat "$work/designer.check.log" >&2; fail "Designer did not load the installed plug-in"; }
  grep -q "$plugin" "$work/designer.check.log" || { cat "$work/designer.check.log" >&2; fail "Designer loaded another plug-in"; }
fi
echo "$mode: installed, example built and run, installed plug-in shows frames"
