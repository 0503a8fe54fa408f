#pragma once

#include <string>
#include <string_view>

namespace kestrova::test {

// Compiles a LaTeX document with pdflatex into `folder`/`name`.pdf and gives
// its path. Throws when pdflatex fails.
std::string compileLatex(const std::string& folder, std::string_view name, std::string_view source);

// Renders every page of a PDF to an image at `dotsPerInch` (pdftoppm) and
// wraps the images, one a page, in a new PDF (img2pdf): a scan of it, with no
// text. Gives the new PDF's path. Throws when a tool fails.
std::string scanOf(const std::string& pdf, int dotsPerInch);

} // namespace kestrova::test
