#!/bin/bash
# check-reproducible.sh FIRST_PACKAGE_BUILD_DIR SECOND_PACKAGE_BUILD_DIR
# Two builds of the same sources, in two folders and at two times, must give the same packages,
# byte for byte. Where they differ, the first differing member and files are shown.
set -euo pipefail
first=$1 second=$2
. "$(dirname "$0")/check-kit.sh"
need_tools dpkg-deb cmp

count=0
for deb in "$first"/*.deb; do
  other="$second/$(basename "$deb")"
  count=$((count + 1))
  if [[ ! -f $other ]]; then
    fail "the second build made no $(basename "$deb")"
  elif ! cmp -s "$deb" "$other"; then
    fail "$(basename "$deb") differs between the two builds: $(cmp "$deb" "$other" || true)"
    for build in first second; do
      mkdir -p "$work/$build"
      dpkg-deb -R "$([[ $build == first ]] && echo "$deb" || echo "$other")" "$work/$build"
    done
    diff -r "$work/first" "$work/second" | head -20 >&2 || true
    rm -rf "$work/first" "$work/second"
  fi
done
((count > 0)) || fail "no package in $first"
finish
echo "$count packages built twice, byte for byte the same"
