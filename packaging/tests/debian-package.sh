#!/usr/bin/env bash
# Builds the Debian package with CPack into a temporary folder, checks its
# declared dependencies and its contents, then installs it with apt-get (as
# root: the dependencies must resolve on this machine), runs the installed
# kestrova-cli and removes the package again.
#
#   debian-package.sh <build dir> <version> <window built: 1|0>
set -euo pipefail
build_dir=$1 version=$2 window=$3
. "$(dirname "$0")/common.sh"

work=$(mktemp -d)
installed_here=no
cleanup() {
  # Reused CI machines must not keep the package.
  if [ "$installed_here" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 kestrova >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/kestrova_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work"; fail "cpack made no $(basename "$deb")"; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kestrova ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "package version is '$(field Version)'"

# Depends, as a list of bare names (versions and alternatives dropped).
depends=$(field Depends | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/[[:space:]]//g' | grep -v '^$')
for pattern in 'libwebkit2gtk-4\.1-[0-9]+' 'libgtk-3-[0-9]+' 'libpoppler-cpp[0-9v]+' 'libzip[0-9]+' \
               'libcurl[0-9]+(-gnutls)?' 'libsecret-1-[0-9]+' 'xdg-utils' 'libtesseract[0-9]+' 'libhunspell-[0-9.]+-[0-9]+' \
               'libicu[0-9]+'; do
  grep -qxE "$pattern" <<<"$depends" || fail "Depends lacks $pattern: $(field Depends)"
done
recommends=$(field Recommends)
grep -qE '(^|, )texlive-latex-base(,|$)' <<<"$recommends" || fail "Recommends lacks TeX Live: $recommends"
for data in tesseract-ocr-eng tesseract-ocr-fra tesseract-ocr-deu tesseract-ocr-spa tesseract-ocr-ita tesseract-ocr-por \
            hunspell-en-us hunspell-fr hunspell-de-de hunspell-es hunspell-it hunspell-pt-pt; do
  grep -qE "(^|, )$data(,|$)" <<<"$recommends" || fail "Recommends lacks $data: $recommends"
done
# Each recommendation (or one of its alternatives) exists in the archive.
IFS=',' read -ra groups <<<"$recommends"
for group in "${groups[@]}"; do
  found=no
  IFS='|' read -ra alternatives <<<"$group"
  for name in "${alternatives[@]}"; do
    name=$(tr -d '[:space:]' <<<"$name")
    policy=$(apt-cache policy "$name" 2>/dev/null || true)
    grep -q 'Candidate: [^(]' <<<"$policy" && found=yes
  done
  [ "$found" = yes ] || fail "no package of the archive satisfies the recommendation '$group'"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
expect_file() { grep -qxF "$1" <<<"$contents" || fail "the package lacks $1"; }
expect_file /usr/bin/kestrova-cli
[ "$window" = 1 ] && expect_file /usr/bin/kestrova
expect_file /usr/share/applications/io.kestrova.Kestrova.desktop
expect_file /usr/share/metainfo/io.kestrova.Kestrova.metainfo.xml
for size in 16 32 48 64 128 256; do
  expect_file "/usr/share/icons/hicolor/${size}x${size}/apps/io.kestrova.Kestrova.png"
done
[ "$(grep -c '^/usr/share/kestrova/templates/.*\.tex$' <<<"$contents")" -eq 5 ] || fail "the package does not hold five templates"
[ "$(grep -c '^/usr/share/kestrova/template_previews/.*\.png$' <<<"$contents")" -eq 5 ] || fail "the package does not hold five previews"

if [ "$(id -u)" -ne 0 ]; then
  # Without root the installation can only be simulated; apt still resolves
  # every declared dependency against this machine's archive.
  apt-get install -s -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get cannot resolve the package's dependencies"; }
  echo "NOTE: not root, so the package was only resolved (apt-get -s), not installed"
  echo "Debian package: fields, dependencies and contents as expected"
  exit 0
fi

if [ "$(dpkg-query -W -f='${Status}' kestrova 2>/dev/null || true)" = "install ok installed" ]; then
  fail "kestrova is already installed on this machine; remove it first (apt-get remove kestrova)"
fi
installed_here=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install of the package failed"; }

for program in /usr/bin/kestrova-cli $([ "$window" = 1 ] && echo /usr/bin/kestrova); do
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program misses shared libraries after installation: $missing"
done
mkdir "$work/elsewhere" "$work/data"
listing=$(cd "$work/elsewhere" && XDG_DATA_HOME="$work/data" /usr/bin/kestrova-cli call GetTemplates '[]') ||
  fail "the installed kestrova-cli failed on GetTemplates"
[ "$(template_files <<<"$listing" | wc -l)" -eq 5 ] || fail "the installed kestrova-cli did not list five templates"
[ "$(png_preview_count <<<"$listing")" -eq 5 ] || fail "the installed kestrova-cli did not give five PNG previews"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq -o DPkg::Lock::Timeout=300 kestrova >/dev/null || fail "apt-get remove kestrova failed"
installed_here=no
[ ! -e /usr/bin/kestrova-cli ] && [ ! -e /usr/share/kestrova ] || fail "files of the package remain after apt-get remove"

echo "Debian package: built, dependencies declared, installed with apt-get, templates found, removed"
