#!/usr/bin/env bash
# The widget library, which applications link, must not need Qt Designer's
# libraries: its ELF dependencies list Qt Widgets but nothing of Designer.
#   no_designer_deps.sh <library> ...
set -euo pipefail
for lib in "$@"; do
  needed=$(readelf -d "$lib" | awk '/\(NEEDED\)/ {print $NF}' | tr -d '[]')
  if ! grep -q '^libQt5Widgets' <<<"$needed"; then
    echo "$lib: no libQt5Widgets among its dependencies, cannot judge:" >&2
    echo "$needed" >&2
    exit 1
  fi
  if grep -E 'Designer|UiPlugin' <<<"$needed"; then
    echo "$lib links Qt Designer's libraries" >&2
    exit 1
  fi
  echo "$lib: $(tr '\n' ' ' <<<"$needed")"
done
