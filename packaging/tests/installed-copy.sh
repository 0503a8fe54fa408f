#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed
# kestrova-cli from an unrelated working directory: it must find the templates
# and previews of that installed copy, and answer --help, --version and its
# exit codes as the README documents them.
#
#   installed-copy.sh <build dir> <source dir> <version> <window built: 1|0>
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3 window=$4
. "$(dirname "$0")/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir "$work/elsewhere" "$work/data"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }

cli=$prefix/bin/kestrova-cli
[ -x "$cli" ] || fail "bin/kestrova-cli is not installed"
if [ "$window" = 1 ]; then
  [ -x "$prefix/bin/kestrova" ] || fail "bin/kestrova is not installed"
fi

run_cli() {
  (cd "$work/elsewhere" && env XDG_DATA_HOME="$work/data" "$cli" "$@")
}

# The five templates of the installed copy, each with its preview.
expected=$(templates_in "$source_dir/templates")
[ "$(wc -l <<<"$expected")" -eq 5 ] || fail "the source tree holds $(wc -l <<<"$expected") templates, not five"
[ "$(templates_in "$prefix/share/kestrova/templates")" = "$expected" ] || fail "share/kestrova/templates does not hold the five templates"
listing=$(run_cli call GetTemplates '[]') || fail "GetTemplates failed from another working directory"
listed=$(template_files <<<"$listing")
[ "$listed" = "$expected" ] || fail "GetTemplates listed [$(echo $listed)], expected [$(echo $expected)]"
previews=$(png_preview_count <<<"$listing")
[ "$previews" -eq 5 ] || fail "GetTemplates gave $previews PNG previews, expected 5"

# The answer comes from this installed copy and from nowhere else (the source
# tree, the build-time prefix): a template removed here is gone from the list.
removed=$(head -n1 <<<"$expected")
rm "$prefix/share/kestrova/templates/$removed"
listed=$(run_cli call GetTemplates '[]' | template_files)
[ "$listed" = "$(grep -vxF "$removed" <<<"$expected")" ] ||
  fail "after removing $removed from the installed copy GetTemplates listed [$(echo $listed)]"

# Command line and exit codes: 0 success, 1 the operation failed, 2 not understood.
expect_exit() {
  local want=$1 text=$2 status=0 output
  shift 2
  output=$(run_cli "$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "kestrova-cli $*: exit status $status, expected $want"
  grep -qF -- "$text" <<<"$output" || fail "kestrova-cli $*: output lacks \"$text\": $output"
}
expect_exit 0 "Usage:" --help
expect_exit 0 "kestrova-cli $version" --version
expect_exit 0 "GetTemplates" list
expect_exit 1 "unknown operation 'NoSuchOperation'" call NoSuchOperation '[]'
expect_exit 1 "API key cannot be empty" call SaveAPIKey '["   "]'
expect_exit 2 "Usage:" call GetTemplates
expect_exit 2 "Usage:" frobnicate
expect_exit 2 "Usage:"
expect_exit 2 "usage: kestrova-cli generate" generate --data

echo "installed copy: five templates with previews found from another folder; command line and exit codes as documented"
