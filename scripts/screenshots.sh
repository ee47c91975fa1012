#!/usr/bin/env bash
# Pictures of the panel under a virtual X server (builds first):
#   docs/panel_control.png   the demo, common page, live on the virtual camera
#   docs/panel_learning.png  the demo, learning page of the first template
#   docs/panel_zoom.png      the demo zoomed to 4x, the pixel read-out under
#                            the pointer, the fiducials found in every frame
#   docs/panel_zoom-instances.png  its instance table
#   docs/state_live.png, state_trigger.png, state_frozen.png,
#   state_closed.png, state_lost.png
#                            the panel in each camera state (orv_state_pictures)
#   <build>/screenshots/designer_preview_control.png, ..._learning.png
#                            Qt Designer's preview of the example form, both
#                            pages
#   <build>/screenshots/gige/state_*.png
#                            the same states on a GigE Vision camera, Aravis's
#                            simulator at 127.0.0.1, in a network namespace
#                            holding only loopback (root; skipped otherwise)
# Needs xvfb, xdotool, xwd (x11-apps) and netpbm.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORV_BUILD_DIR:-$root/build}
designer=${ORV_DESIGNER:-/usr/lib/qt5/bin/designer}
screen="-screen 0 1600x1000x24 -dpi 96"

ORV_BUILD_DIR=$build "$root/scripts/setup.sh" >/dev/null
unset QT_QPA_PLATFORM
export ORV_CAMERA=virtual

demo() { xvfb-run -a -s "$screen" "$build/bin/orv_demo" --auto-open --frames 10 "$@"; }
demo --screenshot "$root/docs/panel_control.png"
demo --learning-page --screenshot "$root/docs/panel_learning.png"
demo --search 0 --zoom 12 --instances --screenshot "$root/docs/panel_zoom.png"
xvfb-run -a -s "$screen" "$build/bin/orv_state_pictures" "$root/docs"

out=$build/screenshots
rm -rf "$out"
mkdir -p "$out/home" "$out/designer/setting"
chmod 700 "$out/home"
# A copy of Designer beside a setting directory with the demo's starter files:
# the panel reads its files beside the executable, so the learning page can
# be opened in the preview too.
cp "$designer" "$out/designer/designer"
cp "$root/demo/starter/sys_setting.xml" "$root/demo/starter/orv_template_setting.xml" "$out/designer/setting/"
# Designer opens the form; Ctrl+R opens its preview, which is grabbed with the
# common page, then with the first template's learning page (clicks at the
# panel's own coordinates: the list's first row, 学习, the page's tab).
HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_RUNTIME_DIR=$out/home \
  QT_PLUGIN_PATH=$build/plugins xvfb-run -a -s "$screen" bash -c '
  set -euo pipefail
  dir=$3
  "$1" "$2" >"$dir/designer.log" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  main=""
  for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name "Qt Designer" 2>/dev/null | head -1) && [ -n "$main" ] && break
    sleep 0.1
  done
  sleep 2
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+r
  preview=""
  for _ in $(seq 100); do
    preview=$(xdotool search --onlyvisible --name "\[Preview\]" 2>/dev/null | head -1) && [ -n "$preview" ] && break
    sleep 0.1
  done
  [ -n "$preview" ] || { echo "screenshots.sh: no Designer preview" >&2; exit 1; }
  sleep 2
  grab() { xwd -id "$preview" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$dir/$1"; }
  grab designer_preview_control.png
  click() { xdotool mousemove --window "$preview" "$1" "$2" click 1; sleep 0.5; }
  click 790 62
  click 722 117
  click 750 12
  sleep 1
  grab designer_preview_learning.png
' designer_shot "$out/designer/designer" "$root/examples/panel_window/panel_window.ui" "$out"

# The states on the network camera: the settings name its address, and LOST
# is the simulator killed.
gige=$out/gige
mkdir -p "$gige/setting"
sed 's/"192.168.0.50"/"127.0.0.1"/' "$root/demo/starter/sys_setting.xml" >"$gige/setting/sys_setting.xml"
cp "$root/demo/starter/orv_template_setting.xml" "$gige/setting/"
if command -v arv-fake-gv-camera-0.8 >/dev/null && unshare --net true 2>/dev/null; then
  ORV_CAMERA=aravis ORV_ARAVIS_INTERFACES=GigEVision ORV_SETTING_DIR=$gige/setting \
    "$root/tests/aravis/loopback_only.sh" xvfb-run -a -s "$screen" "$build/bin/orv_state_pictures" "$gige" \
    --camera-process arv-fake-gv-camera-0.8 -i 127.0.0.1 -s ORV-GIGE-1
else
  echo "screenshots.sh: no GigE Vision pictures (needs aravis-tools and root for a network namespace)" >&2
fi
echo "screenshots.sh: docs/panel_control.png, docs/panel_learning.png, $out/designer_preview_*.png, $gige/state_*.png"
