#!/bin/bash
# check-install.sh BUILD_DIR PREFIX PYTHON_DIR PYTHON
# Installs the Python module into a temporary DESTDIR and checks it there: a folder that the
# interpreter searches for that prefix, and a module that imports and runs from there alone. The
# files it installs are checked with every other install (tests/install).
set -euo pipefail
build=$1 prefix=$2 pythonDir=$3 python=$4
. "$(dirname "$0")/../../tests/install/check-kit.sh"

DESTDIR="$work/root" cmake --install "$build" --component PythonModule >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

# Under /usr and /usr/local the folder is one that Debian's interpreter searches without help.
case $prefix in
  /usr | /usr/local)
    "$python" -c "import sys; sys.exit('$prefix/$pythonDir' not in sys.path)" ||
      fail "$prefix/$pythonDir is not on $python's path" ;;
esac

# The installed module finds its library beside it, whatever the working folder.
library=$work/root$prefix/$pythonDir/kinetarium/libs/libkinetarium_c.so
readelf -d "$library" | grep -q SONAME && fail "the private library has a soname"
out=$(cd / && PYTHONPATH="$work/root$prefix/$pythonDir" "$python" -c '
import kinetarium as k
c = k.figure()
c.run("e", 10)
print(k.__file__, c.step)') || fail "the installed module does not run"
[[ $out == "$work/root$prefix/$pythonDir/kinetarium/__init__.py 10" ]] || fail "the installed module printed $out"

finish
echo "the module is installed in $prefix/$pythonDir and runs from there"
