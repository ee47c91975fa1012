#!/usr/bin/env bash
# Starts Qt Designer with the freshly built Q_OrvCtrl plug-in on its plug-in
# path (builds first, installing what is missing). Arguments go to Designer,
# for example a .ui file to open.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORV_BUILD_DIR:-$root/build}
designer=${ORV_DESIGNER:-/usr/lib/qt5/bin/designer}

ORV_BUILD_DIR=$build "$root/scripts/setup.sh"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "designer.sh: no display here (\$DISPLAY and \$WAYLAND_DISPLAY are empty); try: xvfb-run -a scripts/designer.sh" >&2
  exit 2
fi

export QT_PLUGIN_PATH=$build/plugins${QT_PLUGIN_PATH:+:$QT_PLUGIN_PATH}
export ORV_CAMERA=${ORV_CAMERA:-virtual}
exec "$designer" "$@"
