#!/usr/bin/env bash
# Starts Qt Designer itself on a private X display with the build's plug-in
# directory on its plug-in path and waits until its plug-in debug output shows
# that it loaded our library.
#   designer_loads_plugin.sh <designer> <plug-in path> <work dir>
set -euo pipefail
designer=$1 plugin_path=$2 work=$3

rm -rf "$work"
mkdir -p "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home
export QT_PLUGIN_PATH=$plugin_path QT_DEBUG_PLUGINS=1
unset QT_QPA_PLATFORM # Designer runs on the X server, not offscreen

log=$work/designer.log
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1" >"$2" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    if grep -q "loaded library.*libq_orvctrlplugin" "$2" || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' designer_run "$designer" "$log"

if ! grep -q "loaded library.*libq_orvctrlplugin" "$log"; then
  echo "Qt Designer did not load the plug-in; its output:" >&2
  cat "$log" >&2
  exit 1
fi
if grep -i "libq_orvctrlplugin" "$log" | grep -qi "cannot load\|failed"; then
  echo "Qt Designer reported a failure for the plug-in:" >&2
  grep -i "libq_orvctrlplugin" "$log" >&2
  exit 1
fi
grep "libq_orvctrlplugin" "$log" | head -3
