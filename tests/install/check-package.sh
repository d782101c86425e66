#!/bin/bash
# check-package.sh PACKAGE_BUILD_DIR SOURCE_DIR TEST_BUILD_DIR
# Checks the Debian packages that `make package` built, kinetarium-cli, kinetarium and
# python3-kinetarium: their control fields and dependencies, their files (dpkg-deb -c), their
# manual pages and change log, an upgrade from the single package of earlier versions, the
# desktop entry against the real window, the packaged batch tool's results against the test
# build's, the packaged Python module imported as Debian's python3 finds it and its results against
# the packaged batch tool's, and lintian's verdict.
set -euo pipefail
build=$1 source=$2 testBuild=$3
. "$(dirname "$0")/check-kit.sh"
need_tools dpkg-deb dpkg lintian Xvfb xwininfo

version=$("$build/kinetarium-cli" --version | awk '{ print $NF }')
fonts=$(sed -n 's/^set(KINETARIUM_FONT_PACKAGES \(.*\))$/\1/p' "$source/CMakeLists.txt")
[[ -n $fonts ]] || fail "no font package named in CMakeLists.txt"
packages="kinetarium-cli kinetarium python3-kinetarium"
# Where Debian's python3 looks for the modules of packages.
pythonDir=lib/python3/dist-packages
declare -A deb
for package in $packages; do
  deb[$package]="$build/${package}_${version}_amd64.deb"
  [[ -f ${deb[$package]} ]] || { echo "FAILED: no ${deb[$package]}" >&2; ls "$build"/*.deb >&2 || true; exit 1; }
done
# Each package unpacked, as it would be installed.
for package in $packages; do
  mkdir -p "$work/$package"
  dpkg-deb -x "${deb[$package]}" "$work/$package"
done

# Control fields, the same for all but the section: Python modules have their own.
field() { dpkg-deb -f "${deb[$1]}" "$2"; }
names() { tr ',' '\n' <<<"$1" | awk 'NF { print $1 }'; }
declare -A section=([kinetarium-cli]=science [kinetarium]=science [python3-kinetarium]=python)
for package in $packages; do
  [[ $(field $package Package) == "$package" ]] || fail "Package: $(field $package Package)"
  [[ $(field $package Source) == kinetarium ]] || fail "$package Source: $(field $package Source)"
  [[ $(field $package Version) == "$version" ]] || fail "$package Version: $(field $package Version), the programs say $version"
  [[ $(field $package Architecture) == amd64 ]] || fail "$package Architecture: $(field $package Architecture)"
  [[ $(field $package Section) == "${section[$package]}" ]] || fail "$package Section: $(field $package Section)"
  [[ $(field $package Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "$package Maintainer: $(field $package Maintainer)"
  [[ $(field $package Description | wc -l) -ge 3 ]] || fail "$package: the description has no long part"
done

# The batch tool needs the C and C++ runtime and zlib (for the timeline files' CRC-32, a package
# every Debian system has) and nothing else: no Qt, no X, no fonts. It takes the batch tool over
# from the single package of earlier versions.
cliDepends=$(field kinetarium-cli Depends)
for needed in libc6 libstdc++6; do
  grep -qxF "$needed" <<<"$(names "$cliDepends")" || fail "kinetarium-cli Depends lacks $needed: $cliDepends"
done
names "$cliDepends" | grep -vxE 'libc6|libgcc-s1|libstdc\+\+6|zlib1g' &&
  fail "kinetarium-cli depends on more than the C and C++ runtime and zlib: $cliDepends"
for relation in Breaks Replaces; do
  [[ $(field kinetarium-cli $relation) == "kinetarium (<< $version)" ]] ||
    fail "kinetarium-cli $relation: '$(field kinetarium-cli $relation)', not 'kinetarium (<< $version)'"
done
readelf -d "$work/kinetarium-cli/usr/bin/kinetarium-cli" | awk '/NEEDED/ { print $NF }' | tr -d '[]' |
  grep -vE '^lib(c|m|stdc\+\+|gcc_s|z)\.so\.[0-9]+$' && fail "the batch tool links more than the C and C++ runtime and zlib"
# The window: the Qt libraries the scan finds, the platform plugins and fonts it cannot see, and
# the batch tool recommended.
programDepends=$(field kinetarium Depends)
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libqt6charts6 libc6 libstdc++6 qt6-qpa-plugins $fonts; do
  grep -qxF "$needed" <<<"$(names "$programDepends")" || fail "kinetarium Depends lacks $needed: $programDepends"
done
[[ $(names "$(field kinetarium Recommends)") == kinetarium-cli ]] || fail "kinetarium Recommends: $(field kinetarium Recommends)"
# The module: Python and numpy, and what the scan finds for its private library, which links the C
# and C++ runtime and zlib alone; no Qt, no X, no fonts.
moduleDepends=$(field python3-kinetarium Depends)
for needed in python3 python3-numpy libc6 libstdc++6; do
  grep -qxF "$needed" <<<"$(names "$moduleDepends")" || fail "python3-kinetarium Depends lacks $needed: $moduleDepends"
done
names "$moduleDepends" | grep -vxE 'python3|python3-numpy|libc6|libgcc-s1|libstdc\+\+6|zlib1g' &&
  fail "python3-kinetarium depends on more than Python, numpy, the C and C++ runtime and zlib: $moduleDepends"
moduleLibrary="$work/python3-kinetarium/usr/$pythonDir/kinetarium/libs/libkinetarium_c.so"
# A shared library with thread-local variables also needs the dynamic loader (__tls_get_addr), which
# is libc6's own.
readelf -d "$moduleLibrary" | awk '/NEEDED/ { print $NF }' | tr -d '[]' |
  grep -vE '^(lib(c|m|stdc\+\+|gcc_s|z)\.so\.[0-9]+|ld-linux-x86-64\.so\.2)$' &&
  fail "the module's library links more than the C and C++ runtime and zlib"
readelf -d "$moduleLibrary" | grep -q SONAME && fail "the module's private library has a soname"

# Files: exactly the installed list under /usr, owned by root, with their folders.
for package in $packages; do
  dpkg-deb -c "${deb[$package]}" >"$work/$package.listing"
  awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/$package.listing" | LC_ALL=C sort >"$work/$package.packaged"
  expected_files "$source" "$pythonDir" "$package" >"$work/$package.expected"
  diff -u "$work/$package.expected" "$work/$package.packaged" ||
    fail "$package: packaged files differ from the expected list (- expected, + packaged)"
  awk '$2 != "root/root" { print }' "$work/$package.listing" | grep . && fail "$package: files not owned by root"
  awk '$1 ~ /^-/ && $6 ~ /\/bin\// && $1 != "-rwxr-xr-x" { print }' "$work/$package.listing" | grep . &&
    fail "$package: programs not mode 755"
  awk '$1 ~ /^-/ && $6 !~ /\/bin\// && $1 != "-rw-r--r--" { print }' "$work/$package.listing" | grep . &&
    fail "$package: files besides the programs not mode 644"
done
# The English documentation: the README whole, and every help page there is.
cmp -s "$source/README.md" "$work/kinetarium-cli/usr/share/doc/kinetarium-cli/README.md" ||
  fail "kinetarium-cli does not carry the README as it is"
for page in "$source"/help/*.html; do
  cmp -s "$page" "$work/kinetarium/usr/share/kinetarium/help/$(basename "$page")" ||
    fail "kinetarium does not carry the help page $(basename "$page") as it is"
done

# The manual pages as packaged, against the packaged programs.
mkdir -p "$work/man" "$work/bin"
cp "$work"/kinetarium*/usr/share/man/man1/*.1.gz "$work/man/"
cp "$work"/kinetarium*/usr/bin/* "$work/bin/"
read_manual_pages "$work/man"
check_manual_pages "$work/bin"

# The change log says what this version brings.
for package in $packages; do
  gzip -dc "$work/$package/usr/share/doc/$package/changelog.gz" >"$work/$package.changelog"
  head -1 "$work/$package.changelog" | grep -qF "kinetarium ($version) " || fail "$package: the change log does not begin with $version"
  entries=$(awk 'NR > 1 && /^kinetarium / { exit } /^  \* / { n++ } END { print n + 0 }' "$work/$package.changelog")
  ((entries >= 3)) || fail "$package: the change log of $version lists $entries changes"
done

# An upgrade from the single package of earlier versions, which held the batch tool itself: both
# packages go in at once over it in a private dpkg database, the batch tool first, as apt may
# order them (apt lets dpkg deconfigure a package that a new one breaks), and the batch tool
# changes hands.
root="$work/dpkg-root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$work/old/DEBIAN" "$work/old/usr/bin"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
printf 'Package: kinetarium\nVersion: 1.1\nArchitecture: amd64\nMaintainer: %s\nDescription: the single package of 1.1\n' \
  "$(field kinetarium Maintainer)" >"$work/old/DEBIAN/control"
for program in kinetarium kinetarium-cli; do printf '#!/bin/sh\n' >"$work/old/usr/bin/$program"; chmod 755 "$work/old/usr/bin/$program"; done
dpkg-deb --root-owner-group -b "$work/old" "$work/old.deb" >/dev/null
# The maintainer scripts run without a chroot (the private root has no shell), told the root in
# DPKG_ROOT.
private_dpkg() {
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --auto-deconfigure --log=/dev/null "$@"
}
private_dpkg -i "$work/old.deb" >"$work/dpkg.log" 2>&1 || fail "the old package did not install: $(cat "$work/dpkg.log")"
if private_dpkg -i "${deb[kinetarium-cli]}" "${deb[kinetarium]}" >"$work/dpkg.log" 2>&1; then
  owner=$(dpkg-query --root="$root" -S /usr/bin/kinetarium-cli | cut -d: -f1)
  [[ $owner == kinetarium-cli ]] || fail "after the upgrade, /usr/bin/kinetarium-cli belongs to $owner"
  cmp -s "$root/usr/bin/kinetarium-cli" "$work/kinetarium-cli/usr/bin/kinetarium-cli" ||
    fail "after the upgrade, /usr/bin/kinetarium-cli is not the new batch tool"
  private_dpkg -r kinetarium >"$work/dpkg.log" 2>&1 || fail "removing kinetarium failed: $(cat "$work/dpkg.log")"
  [[ -x $root/usr/bin/kinetarium-cli && ! -e $root/usr/bin/kinetarium ]] ||
    fail "removing kinetarium did not leave the batch tool alone"
else
  fail "the upgrade from the single package failed: $(cat "$work/dpkg.log")"
fi

# The module, installed as a package, imports with no other setup: its folder is one that Debian's
# python3 searches by itself (-I: no PYTHONPATH, no user folder), and from the private root's copy
# of that folder it imports and runs, finding its library beside it. The bytecode that the import
# leaves there goes when the package is removed.
private_dpkg -i "${deb[python3-kinetarium]}" >"$work/dpkg.log" 2>&1 ||
  fail "python3-kinetarium did not install: $(cat "$work/dpkg.log")"
/usr/bin/python3 -I -c "import sys; sys.exit('/usr/$pythonDir' not in sys.path)" ||
  fail "/usr/$pythonDir is not on the path of Debian's python3"
out=$(cd / && env -u PYTHONDONTWRITEBYTECODE PYTHONPATH="$root/usr/$pythonDir" /usr/bin/python3 -c '
import kinetarium as k
c = k.figure("ring", count=6)
c.run("p", 10)
print(k.__file__, c.step)') || fail "the installed module does not run"
[[ $out == "$root/usr/$pythonDir/kinetarium/__init__.py 10" ]] || fail "the installed module printed $out"
[[ -d $root/usr/$pythonDir/kinetarium/__pycache__ ]] || fail "importing the installed module left no bytecode to remove"
private_dpkg -r python3-kinetarium >"$work/dpkg.log" 2>&1 || fail "removing python3-kinetarium failed: $(cat "$work/dpkg.log")"
[[ ! -e $root/usr/$pythonDir/kinetarium ]] || fail "removing python3-kinetarium left $(find "$root/usr/$pythonDir/kinetarium")"

# The desktop entry's StartupWMClass is the class of the packaged program's real window.
wmClass=$(sed -n 's/^StartupWMClass=//p' "$work/kinetarium/usr/share/applications/"*.desktop)
[[ -n $wmClass ]] || fail "the desktop entry has no StartupWMClass"
# stop PID... : ends the processes this check started, whether or not they are still running.
stop() {
  local pid
  for pid in "$@"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>/dev/null &
xServer=$! window=""
trap 'stop $window $xServer; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=":$(cat "$work/display")"
mkdir -p "$work/home"
env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
  "$work/kinetarium/usr/bin/kinetarium" >"$work/window.log" 2>&1 &
window=$!
shownClass=""
for _ in $(seq 1 300); do
  # xwininfo lists each window with its instance and class: ... ("kinetarium" "CLASS") ...
  shownClass=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | sed -n 's/.*("kinetarium" "\([^"]*\)").*/\1/p' | head -1)
  [[ -n $shownClass ]] && break
  sleep 0.1
done
stop $window $xServer
window="" xServer=""
[[ $shownClass == "$wmClass" ]] ||
  fail "the window's class is '$shownClass', the desktop entry's StartupWMClass '$wmClass' ($(cat "$work/window.log"))"

# The packaged batch tool, built with Debian's flags, computes the same bits as the test build.
packaged="$work/kinetarium-cli/usr/bin/kinetarium-cli" tested="$testBuild/kinetarium-cli"
for tool in packaged tested; do
  out="$work/runs-$tool"
  mkdir -p "$out"
  "${!tool}" new -o "$out/cloud.miv" --figure random --count 24 --seed 19 --speed 0.2 --A-odd 5 --A-even 6 --ann on
  for law in e p se sp; do
    "${!tool}" run "$out/cloud.miv" --law $law --steps 400 --dt 0.0005 -o "$out/$law.miv" \
      --trajectory "$out/$law.xyz" --every 40 --quiet
  done
  "${!tool}" stats "$out/cloud.miv" --law sp --steps 400 --every 20 --quiet -o "$out/sp.csv"
done
diff -r "$work/runs-packaged" "$work/runs-tested" >/dev/null ||
  fail "the packaged batch tool's results differ from the test build's: $(diff -rq "$work/runs-packaged" "$work/runs-tested")"
# The packaged module gives the packaged batch tool's result and archive.
out="$work/runs-module"
mkdir -p "$out"
"$packaged" run "$work/runs-packaged/cloud.miv" --law se --steps 400 -o "$out/cli.miv" --archive "$out/cli.mivt" \
  --archive-every 64 --quiet
PYTHONPATH="$work/python3-kinetarium/usr/$pythonDir" /usr/bin/python3 -c '
import sys
import kinetarium as k
c = k.load(sys.argv[1])
c.run("se", 400, archive=sys.argv[2] + ".mivt", archive_every=64)
c.save(sys.argv[2] + ".miv")' "$work/runs-packaged/cloud.miv" "$out/module" || fail "the packaged module did not run"
for file in miv mivt; do
  cmp -s "$out/cli.$file" "$out/module.$file" || fail "the packaged module's .$file differs from the packaged batch tool's"
done

# Lintian: no error and no warning on any package; its remarks besides are shown.
for package in $packages; do
  lintian --fail-on error,warning --tag-display-limit 0 "${deb[$package]}" | tee "$work/$package.lintian" ||
    fail "lintian reports errors or warnings on $package"
done

finish
for package in $packages; do
  echo "$(basename "${deb[$package]}"): $(wc -l <"$work/$package.packaged") files as expected, Depends: $(field $package Depends)"
done
