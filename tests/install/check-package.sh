#!/bin/bash
# check-package.sh PACKAGE_BUILD_DIR SOURCE_DIR
# Checks the Debian package that `make package` built: its name, its control fields and
# dependencies, its files (dpkg-deb -c) and lintian's verdict.
set -euo pipefail
build=$1 source=$2
. "$(dirname "$0")/check-kit.sh"
need_tools dpkg-deb lintian

version=$("$build/kinetarium-cli" --version | awk '{ print $NF }')
fonts=$(sed -n 's/^set(KINETARIUM_FONT_PACKAGES \(.*\))$/\1/p' "$source/CMakeLists.txt")
deb="$build/kinetarium_${version}_amd64.deb"
[[ -f $deb ]] || { echo "FAILED: no $deb" >&2; ls "$build"/*.deb >&2 || true; exit 1; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kinetarium ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), the programs say $version"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == science ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description | wc -l) -ge 3 ]] || fail "the description has no long part"
depends=$(field Depends)
dependencyNames=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
[[ -n $fonts ]] || fail "no font package named in CMakeLists.txt"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libqt6charts6 libc6 libstdc++6 qt6-qpa-plugins $fonts; do
  grep -qxF "$needed" <<<"$dependencyNames" || fail "Depends lacks $needed: $depends"
done

# Files: exactly the installed list under /usr, owned by root, with their folders.
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/listing" | LC_ALL=C sort >"$work/packaged"
expected_files "$source" >"$work/expected"
diff -u "$work/expected" "$work/packaged" || fail "packaged files differ from the expected list (- expected, + packaged)"
awk '$2 != "root/root" { print }' "$work/listing" | grep . && fail "files not owned by root"
awk '$1 ~ /^-/ && $6 ~ /\/bin\// && $1 != "-rwxr-xr-x" { print }' "$work/listing" | grep . && fail "programs not mode 755"

# Lintian: no errors; what it reports besides is shown.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian" || fail "lintian reports errors"

finish
echo "$(basename "$deb"): $(wc -l <"$work/packaged") files as expected, Depends: $depends"
