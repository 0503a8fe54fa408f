# Helpers shared by the packaging checks; sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The "file" values of a GetTemplates answer, one a line, sorted.
template_files() {
  grep -o '"file":"[^"]*"' | sed -e 's/^"file":"//' -e 's/"$//' | sort
}

# How many previews of a GetTemplates answer carry a PNG picture (a data URI
# with at least a PNG header's worth of base64 after the prefix).
png_preview_count() {
  grep -o '"preview":"data:image/png;base64,iVBORw0KGgo[A-Za-z0-9+/]\{32\}' | wc -l
}

# The .tex files of a templates folder, one a line, sorted.
templates_in() {
  find "$1" -maxdepth 1 -name '*.tex' -printf '%f\n' | sort
}
