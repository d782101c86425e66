#!/bin/bash
# check-desktop-files.sh PACKAGING_BUILD_DIR APP_ID
# The desktop entry, the metainfo and the MIME entry pass their validators, and the MIME database
# built from the entry gives *.miv files the type that the desktop entry opens.
set -euo pipefail
dir=$1 id=$2
. "$(dirname "$0")/check-kit.sh"
need_tools desktop-file-validate appstreamcli update-mime-database

out=$(desktop-file-validate "$dir/$id.desktop" 2>&1) && [[ -z $out ]] || fail "desktop-file-validate: $out"
appstreamcli validate --no-net "$dir/$id.metainfo.xml" || fail "appstreamcli validate --no-net"

mkdir -p "$work/mime/packages"
cp "$dir/$id.xml" "$work/mime/packages/"
update-mime-database "$work/mime" || fail "update-mime-database refused the MIME entry"
type=$(grep -h ':\*\.miv$' "$work/mime/globs2" | cut -d: -f2)
[[ -n $type ]] || fail "no MIME type for *.miv"
grep -qx "MimeType=$type;" "$dir/$id.desktop" || fail "the desktop entry does not open $type"
grep -q '<comment>Mivons configuration</comment>' "$work/mime/${type}.xml" ||
  fail "the type $type is not described as \"Mivons configuration\""

finish
echo "desktop entry, metainfo and MIME entry valid; *.miv is $type"
