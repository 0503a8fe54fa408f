#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// One error of a pdflatex run as its log tells it.
struct LatexError {
    // The "!" line, with the lines that continue it ("(inputenc) ...").
    std::string message;
    // The lines that show where it happened: "<recently read> \foo",
    // "Runaway argument?" and what follows it, "*** (job aborted, ...)".
    std::vector<std::string> context;
    // "l.90 \faEnvelope": the source line number and the text up to the
    // culprit; empty when the log gives none.
    std::string sourceLine;
};

// Every error of the log, in order, without repeats. The final "==> Fatal
// error occurred" line and the "cannot \read from terminal" note are left out:
// they say nothing about the document.
std::vector<LatexError> parseLatexErrors(std::string_view log);

// The packages the log reports missing ("! LaTeX Error: File `x.sty' not found.").
std::vector<std::string> missingPackages(std::string_view log);

// The commands of `package` that the document calls: those of the common icon
// packages by their prefix (\fa..., \ai...), and those the log reports as
// undefined, each once, in the order of the document.
std::vector<std::string> packageCommandsUsed(std::string_view package, std::string_view document,
    const std::vector<LatexError>& errors);

// The failure text of a run that left no PDF: each error with its context and
// l.N line, at most 20 of them; then, for each missing package, a line naming
// it and the commands of it the document uses. With no error in the log, the
// tail of pdflatex's output.
std::string digestLatexLog(std::string_view log, std::string_view pdflatexOutput, std::string_view document = {});

} // namespace kestrova::latex
