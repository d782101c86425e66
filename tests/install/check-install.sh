#!/bin/bash
# check-install.sh BUILD_DIR SOURCE_DIR PREFIX VERSION HELP_CHECK
# Installs the build into a temporary DESTDIR and checks what arrives there: the file list, the
# programs' --version and --help without a display, the help window finding the installed pages,
# and manual pages that cover every command, option and exit code of the programs.
set -euo pipefail
build=$1 source=$2 prefix=$3 version=$4 helpCheck=$5
. "$(dirname "$0")/check-kit.sh"
need_tools file gzip

# Every install rule is of the one unnamed component; naming it keeps the build's
# install_manifest.txt, which lists what a real `make install` put in place, as it is.
DESTDIR="$work/root" cmake --install "$build" --component Unspecified >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }
tree="$work/root$prefix"
mkdir -p "$work/home" "$work/data"

# The file list: exactly the expected files, nothing outside the prefix.
expected_files "$source" >"$work/expected"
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

# The help window of the installed program finds both pages: the checker runs from the installed
# bin folder, with data and configuration folders of its own.
cp "$helpCheck" "$tree/bin/"
if ! out=$(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/data" \
           XDG_DATA_DIRS="$work/data" QT_QPA_PLATFORM=offscreen "$tree/bin/$(basename "$helpCheck")" 2>&1); then
  fail "the installed help window did not show both pages: $out"
fi
rm "$tree/bin/$(basename "$helpCheck")"

# Manual pages: the roff text without hyphen escapes and font changes, read whole (grep -q on a
# pipe would cut it short).
for program in kinetarium kinetarium-cli; do
  gzip -dc "$tree/share/man/man1/$program.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g' >"$work/$program.1"
done
# The tags of the ".TP" entries of one section.
section_tags() { awk -v section="$2" '/^\.SH/ { inside = ($0 ~ section) } inside && tp { print; } { tp = /^\.TP/ }' "$work/$1.1"; }
for program in kinetarium kinetarium-cli; do
  grep -q '^\.SH NAME' "$work/$program.1" || fail "$program.1 has no NAME"
  grep -q '^\.SH SYNOPSIS' "$work/$program.1" || fail "$program.1 has no SYNOPSIS"
done
# Every option of the programs and of every command that kinetarium-cli lists.
options() { awk '/^  *-/ { split($1, names, ","); for (i in names) if (names[i] ~ /^-/) print names[i] }'; }
# Whether a page names an option as a whole word ("--A" is not found in "--A-odd").
names_option() { grep -qE -- "(^|[^-[:alnum:]])$2([^-[:alnum:]]|\$)" "$work/$1.1"; }
for option in $("$tree/bin/kinetarium" --help | options); do
  names_option kinetarium "$option" || fail "kinetarium.1 does not mention $option"
done
commands=$("$tree/bin/kinetarium-cli" --help | awk '/^Subcommands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
[[ -n $commands ]] || fail "kinetarium-cli --help lists no commands"
for command in $commands; do
  grep -q "^\.SS \"$command\"" "$work/kinetarium-cli.1" || fail "kinetarium-cli.1 has no part for the command $command"
  for option in $("$tree/bin/kinetarium-cli" "$command" --help | options); do
    names_option kinetarium-cli "$option" || fail "kinetarium-cli.1 does not mention $command $option"
  done
done
# Every exit code, in an EXIT STATUS section.
[[ $(section_tags kinetarium 'EXIT STATUS' | xargs) == "0 2" ]] ||
  fail "kinetarium.1 exit codes: $(section_tags kinetarium 'EXIT STATUS' | xargs)"
[[ $(section_tags kinetarium-cli 'EXIT STATUS' | xargs) == "0 1 2 3 4 129 130 141 143" ]] ||
  fail "kinetarium-cli.1 exit codes: $(section_tags kinetarium-cli 'EXIT STATUS' | xargs)"

finish
echo "installed under DESTDIR$prefix: $(wc -l <"$work/installed") files, all as expected"
