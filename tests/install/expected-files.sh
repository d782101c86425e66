# expected_files SOURCE_DIR
# Prints, sorted, the files that an install puts under its prefix: the list in installed-files.txt
# and every file of the help folder.
expected_files() {
  local source=$1
  {
    grep -v '^#' "$source/tests/install/installed-files.txt"
    (cd "$source/help" && find . -type f | sed 's|^\./|share/kinetarium/help/|')
  } | LC_ALL=C sort
}
