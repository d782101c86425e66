# What the install checks share; sourced by each. Sets up a temporary folder $work, removed at
# the end, and a count of failed checks.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# need_tools TOOL... : ends the check at once when a tool is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing (make deps installs it)" >&2; exit 1; }
  done
}

# fail MESSAGE : records a failed check and goes on.
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# finish : ends with the verdict of the checks so far.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
}

# expected_files SOURCE_DIR PYTHON_DIR PACKAGE... : prints, sorted, the files of the Debian
# packages named, as an install puts them under its prefix with the Python module in PYTHON_DIR:
# the list in installed-files.txt and every file of the help folder, which the package kinetarium
# holds.
expected_files() {
  local source=$1 pythonDir=$2
  shift 2
  {
    grep -v '^#' "$source/tests/install/installed-files.txt"
    (cd "$source/help" && find . -type f | sed 's|^\./|kinetarium share/kinetarium/help/|')
  } | awk -v packages=" $* " -v pythonDir="$pythonDir" \
      'index(packages, " " $1 " ") { sub(/^PYTHON_DIR\//, pythonDir "/", $2); print $2 }' | LC_ALL=C sort
}

# The manual pages as text, without hyphen escapes and font changes: $work/NAME.1 for each
# program, read from the gzipped pages in the folder given.
read_manual_pages() {
  local folder=$1 program
  for program in kinetarium kinetarium-cli; do
    gzip -dc "$folder/$program.1.gz" | sed 's/\\-/-/g; s/\\f[BIRP]//g' >"$work/$program.1"
  done
}

# check_manual_pages BIN_DIR : the pages read by read_manual_pages cover every command, option and
# exit code of the programs in BIN_DIR, and read as manual pages: NAME, SYNOPSIS, the commands,
# examples and files each in a section of their own, and none of the option library's markers.
check_manual_pages() {
  local bin=$1 program command option
  # The tags of the ".TP" entries of one section.
  section_tags() { awk -v section="$2" '/^\.SH/ { inside = ($0 ~ section) } inside && tp { print; } { tp = /^\.TP/ }' "$work/$1.1"; }
  # The options a help text lists: the words that begin with a dash in its entries' tags.
  options() { awk '/^  +-/ { sub(/^ +/, ""); sub(/  .*$/, ""); n = split($0, w, /[ ,]+/); for (i = 1; i <= n; i++) if (w[i] ~ /^-/) print w[i] }'; }
  # Whether a page names an option as a whole word ("--A" is not found in "--A-odd").
  names_option() { grep -qE -- "(^|[^-[:alnum:]])$2([^-[:alnum:]]|\$)" "$work/$1.1"; }
  for program in kinetarium kinetarium-cli; do
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' EXAMPLES FILES '"SEE ALSO"'; do
      grep -q "^\.SH $section\$" "$work/$program.1" || fail "$program.1 has no section $section"
    done
    # Type markers, requirement markers and option groups of the option library are not for readers.
    grep -nE 'INT:|TEXT:|TEXT REQUIRED|\bREQUIRED\b|Excludes:|Needs:|\[OPTIONS\]\s*SUBCOMMAND|Subcommands|-h,--help' \
      "$work/$program.1" && fail "$program.1 shows the option library's markers (above)"
    grep -q -- '-h, --help' "$work/$program.1" || fail "$program.1 does not show -h, --help"
  done
  for option in $("$bin/kinetarium" --help | options); do
    names_option kinetarium "$option" || fail "kinetarium.1 does not mention $option"
  done
  grep -q '^\.SH COMMANDS$' "$work/kinetarium-cli.1" || fail "kinetarium-cli.1 has no section COMMANDS"
  commands=$("$bin/kinetarium-cli" --help | awk '/^Commands:$/ { on = 1; next } on && /^$/ { exit } on { print $1 }')
  [[ -n $commands ]] || fail "kinetarium-cli --help lists no commands"
  for command in $commands; do
    grep -q "^\.SS \"$command\"" "$work/kinetarium-cli.1" || fail "kinetarium-cli.1 has no part for the command $command"
    for option in $("$bin/kinetarium-cli" "$command" --help | options); do
      names_option kinetarium-cli "$option" || fail "kinetarium-cli.1 does not mention $command $option"
    done
  done
  # Every exit code, in an EXIT STATUS section.
  [[ $(section_tags kinetarium 'EXIT STATUS' | xargs) == "0 2 129 130 143" ]] ||
    fail "kinetarium.1 exit codes: $(section_tags kinetarium 'EXIT STATUS' | xargs)"
  [[ $(section_tags kinetarium-cli 'EXIT STATUS' | xargs) == "0 1 2 3 4 129 130 141 143" ]] ||
    fail "kinetarium-cli.1 exit codes: $(section_tags kinetarium-cli 'EXIT STATUS' | xargs)"
  # The formats of the files, named where the pages list them.
  for format in 3912 extended-XYZ CSV JSON CRC-32; do
    awk '/^\.SH/ { inside = ($0 ~ /FILES/) } inside' "$work/kinetarium-cli.1" | grep -q -- "$format" ||
      fail "the FILES section of kinetarium-cli.1 does not name $format"
  done
}
