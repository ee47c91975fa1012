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

# Filters paths down to the private headers among them: those below a
# library folder (the innermost that holds them) but not in its include/.
private_only() {
  awk -v folders="$folders" '
    BEGIN { while ((getline f < folders) > 0) if (f != "") lib[f] = 1 }
    {
      owner = ""
      for (f in lib)
        if (index($0, f "/") == 1 && length(f) > length(owner)) owner = f
      if (owner != "" && index($0, owner "/include/") != 1) print
    }'
}
# The private headers that `deps` (a make rule from -M) names.
private_reached() { tr ' \\' '\n\n' <"$1" | private_only || true; }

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
while read -r header; do
  # Its path in the innermost library folder that holds it.
  path=$header
  for lib in "${libraries[@]}"; do
    if [[ $header == "$lib"/* && ${#path} -gt $((${#header} - ${#lib} - 1)) ]]; then
      path=${header#"$lib"/}
    fi
  done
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
done < <(find "${libraries[@]}" \( -name '*.h' -o -name '*.hpp' \) | sort -u | private_only)
[ $hidden -gt 0 ] || fail "no private headers under the library folders"
echo "$public installed headers compile alone; $hidden spellings of private headers unreachable"
