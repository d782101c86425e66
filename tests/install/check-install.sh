#!/bin/bash
# check-install.sh BUILD_DIR SOURCE_DIR PREFIX VERSION HELP_CHECK PYTHON_DIR
# Installs the build into a temporary DESTDIR and checks what arrives there: the file list, the
# programs' --version and --help without a display, the help window finding the installed pages,
# and manual pages that cover every command, option and exit code of the programs. PYTHON_DIR is
# where the Python module goes under the prefix (empty when it is not built).
set -euo pipefail
build=$1 source=$2 prefix=$3 version=$4 helpCheck=$5 pythonDir=$6
. "$(dirname "$0")/check-kit.sh"
need_tools file gzip

# Every install rule names its component, one per Debian package; installing them one by one keeps
# the build's install_manifest.txt, which lists what a real `make install` put in place, as it is.
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | tr ';' ' ')
[[ -n $components ]] || { echo "FAILED: no package components in $build/CPackConfig.cmake" >&2; exit 1; }
packages=""
for component in $components; do
  DESTDIR="$work/root" cmake --install "$build" --component "$component" >"$work/install.log" ||
    { cat "$work/install.log"; exit 1; }
  packages+=" $(sed -n "s/^set(CPACK_DEBIAN_${component^^}_PACKAGE_NAME \"\(.*\)\")$/\1/p" "$build/CPackConfig.cmake")"
done
tree="$work/root$prefix"
mkdir -p "$work/home" "$work/data"

# The file list: exactly the expected files, nothing outside the prefix.
expected_files "$source" "$pythonDir" $packages >"$work/expected"
(cd "$work/root" && find . -type f -o -type l) | sed "s|^\.$prefix/||" | LC_ALL=C sort >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "installed files differ from the expected list (- expected, + installed)"
for program in kinetarium kinetarium-cli; do
  [[ -x $tree/bin/$program ]] || fail "bin/$program is not executable"
done
file -b "$tree/share/icons/hicolor/48x48/apps/"*.png | grep -q 'PNG image data, 48 x 48' || fail "the PNG icon is not 48 x 48"

# --version and --help print and end without a display: a window would need one and abort.
noDisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
for program in kinetarium kinetarium-cli; do
  out=$("${noDisplay[@]}" "$tree/bin/$program" --version 2>&1) || fail "$program --version ended with $?: $out"
  [[ $out == "$program (The Kinetarium) $version" ]] || fail "$program --version printed '$out'"
  out=$("${noDisplay[@]}" "$tree/bin/$program" --help 2>&1) || fail "$program --help ended with $?"
  grep -q "^Usage: $program" <<<"$out" || fail "$program --help printed no usage: $out"
done

# Wrong use ends with 2 and a word on what was wrong, before any window.
wrong_use() {
  local out code
  # A window that came up instead would stay: the time limit only ends such a fault.
  out=$(timeout 60 env HOME="$work/home" QT_QPA_PLATFORM=offscreen "$tree/bin/kinetarium" "$@" 2>&1) && code=0 || code=$?
  [[ $code == 2 && $out == *"usage: kinetarium"* ]] || fail "kinetarium $* ended with $code: $out"
}
wrong_use --bogus
wrong_use a.miv b.miv
wrong_use ""
# Also where there is no display at all, and among Qt's own options, which are Qt's.
no_display_wrong_use() {
  local out code
  out=$(timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" QT_QPA_PLATFORM=xcb "$tree/bin/kinetarium" "$@" 2>&1) &&
    code=0 || code=$?
  [[ $code == 2 && $out == *"unknown option"* && $out == *"usage: kinetarium"* ]] ||
    fail "kinetarium $* without a display ended with $code: $out"
}
no_display_wrong_use --bogus
no_display_wrong_use -platform xcb -style Fusion --bogus
no_display_wrong_use --reverse -display :99 -bogus=1
# With Qt's options alone the program starts; it is still running when it is killed.
code=0
timeout -s KILL 5 env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=offscreen \
  "$tree/bin/kinetarium" -platform offscreen -style=Fusion --reverse >"$work/started.log" 2>&1 || code=$?
[[ $code == 137 ]] || fail "kinetarium with Qt's options ended with $code: $(cat "$work/started.log")"

# The help window of the installed program finds the three pages: the checker runs from the installed
# bin folder, with data and configuration folders of its own.
cp "$helpCheck" "$tree/bin/"
if ! out=$(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/data" \
           XDG_DATA_DIRS="$work/data" QT_QPA_PLATFORM=offscreen "$tree/bin/$(basename "$helpCheck")" 2>&1); then
  fail "the installed help window did not show the three pages: $out"
fi
rm "$tree/bin/$(basename "$helpCheck")"

# Manual pages.
read_manual_pages "$tree/share/man/man1"
check_manual_pages "$tree/bin"

finish
echo "installed under DESTDIR$prefix: $(wc -l <"$work/installed") files, all as expected"
