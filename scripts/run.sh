#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts the demo, the
# Q_OrvCtrl panel live on the virtual camera. Arguments go to the demo
# (orv_demo --help lists them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORV_BUILD_DIR:-$root/build}

ORV_BUILD_DIR=$build "$root/scripts/setup.sh"

demo=$build/bin/orv_demo
export ORV_CAMERA=${ORV_CAMERA:-virtual}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  cat >&2 <<MSG
run.sh: no display here (\$DISPLAY and \$WAYLAND_DISPLAY are empty), so the panel
cannot be shown. Either run it on a virtual X server:

  xvfb-run -a scripts/run.sh

or let the demo save a picture of the live panel without any display:

  QT_QPA_PLATFORM=offscreen $demo --auto-open --frames 10 --screenshot panel.png

The build is ready in $build.
MSG
  exit 2
fi

# Without arguments the panel starts live; with them the caller decides.
if [ $# -eq 0 ]; then
  set -- --auto-open
fi
exec "$demo" "$@"
