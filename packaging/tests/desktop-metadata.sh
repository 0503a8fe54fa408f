#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop sees of
# it: the desktop entry and the AppStream metainfo pass their validators, the
# entry's Exec and Icon point at installed files, the hicolor icons have the
# size their folder names, and the metainfo carries this version.
#
#   desktop-metadata.sh <build dir> <version> <window built: 1|0>
set -euo pipefail
build_dir=$1 version=$2 window=$3
. "$(dirname "$0")/common.sh"

app_id=io.kestrova.Kestrova
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || fail "share/applications/$app_id.desktop is not installed"
[ -f "$metainfo" ] || fail "share/metainfo/$app_id.metainfo.xml is not installed"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $app_id.desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
# The tree check also ties the metainfo to the installed desktop entry.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejects the installed tree"

entry() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
[ "$(entry Name)" = Kestrova ] || fail "desktop entry Name is '$(entry Name)'"
[[ ";$(entry Categories)" == *";Office;"* ]] || fail "desktop entry Categories '$(entry Categories)' lack Office"
if [ "$window" = 1 ]; then
  exec_program=$(entry Exec | cut -d' ' -f1)
  [ -x "$prefix/bin/$exec_program" ] || fail "desktop entry Exec '$exec_program' is not an installed program"
fi

# Each size is a PNG whose header gives that width and height.
icon=$(entry Icon)
[ "$icon" = "$app_id" ] || fail "desktop entry Icon '$icon' differs from the application id $app_id"
png_size() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}
for size in 16 32 48 64 128 256; do
  file=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
  [ -f "$file" ] || fail "icon $size px is not installed ($file)"
  [ "$(od -An -tx1 -N8 "$file" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "icon $size px is not a PNG"
  [ "$(png_size "$file")" = "${size}x${size}" ] || fail "icon in ${size}x${size} is $(png_size "$file") pixels"
done

grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q '<project_license>[^<]' "$metainfo" || fail "the metainfo has no project licence"
grep -q '<screenshot[ >]' "$metainfo" || fail "the metainfo has no screenshot"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $app_id.desktop"

echo "desktop entry, metainfo and icons of the installed copy are valid"
