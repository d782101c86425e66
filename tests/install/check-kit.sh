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

# expected_files SOURCE_DIR : prints, sorted, the files that an install puts under its prefix:
# the list in installed-files.txt and every file of the help folder.
expected_files() {
  local source=$1
  {
    grep -v '^#' "$source/tests/install/installed-files.txt"
    (cd "$source/help" && find . -type f | sed 's|^\./|share/kinetarium/help/|')
  } | LC_ALL=C sort
}
