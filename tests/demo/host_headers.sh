#!/usr/bin/env bash
# What a host sees with the include flags it is given (the widget library's
# public include path in the build tree, or the installed prefix): each
# installed header compiles on its own and reaches no private header, and
# no other header of the libraries can be included, by its name or by its
# path in its library's folder.
#   host_headers.sh <c++> <installed names file> <library folders file> <flags...>
# The files hold one entry a line.
set -euo pipefail
cxx=$1 installed=$2 folders=$3
shift 3

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t libraries <"$folders"
[ ${#libraries[@]} -gt 0 ] || fail "no library folders in $folders"

# Prints the headers under a library folder that `deps` (a make rule from
# -M) names outside the folder's include/.
private_reached() {
  local deps=$1 lib
  for lib in "${libraries[@]}"; do
    tr ' \\' '\n\n' <"$deps" | grep -E "^$lib/" | grep -vE "^$lib/include/" || true
  done
}

# -M: the preprocessor only, and the files it read.
reaches() { "$cxx" -std=c++17 -fPIC -M "$@" "$work/probe.cpp" >"$work/deps" 2>"$work/log"; }

public=0
while read -r name; do
  [ -n "$name" ] || continue
  printf '#include <%s>\nint main() { return 0; }\n' "$name" >"$work/probe.cpp"
  "$cxx" -std=c++17 -fPIC -fsyntax-only "$@" "$work/probe.cpp" 2>"$work/log" \
    || { cat "$work/log" >&2; fail "the installed header $name does not compile on its own"; }
  reaches "$@" || { cat "$work/log" >&2; fail "$name: no dependencies"; }
  leak=$(private_reached "$work/deps")
  [ -z "$leak" ] || fail "the installed header $name reaches private headers: $leak"
  public=$((public + 1))
done <"$installed"
[ $public -gt 0 ] || fail "no installed headers in $installed"

hidden=0
for lib in "${libraries[@]}"; do
  while read -r path; do
    for spelling in "$path" "$(basename "$path")"; do
      printf '#include <%s>\n' "$spelling" >"$work/probe.cpp"
      if reaches "$@"; then
        # Found: only a header of the same name elsewhere (the system's) is allowed.
        leak=$(private_reached "$work/deps")
        [ -z "$leak" ] || fail "a host includes the private header <$spelling>: $leak"
      else
        grep -q "No such file" "$work/log" || { cat "$work/log" >&2; fail "<$spelling>: unexpected error"; }
      fi
      hidden=$((hidden + 1))
    done
  done < <(cd "$lib" && find . -path ./include -prune -o \( -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||')
done
[ $hidden -gt 0 ] || fail "no private headers under the library folders"
echo "$public installed headers compile alone; $hidden spellings of private headers unreachable"
