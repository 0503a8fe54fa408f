/*
 * Turns a pdflatex log into the failure text a model is asked to repair. parseLatexErrors walks
 * the log's lines once, gathering each "!" error with its continued message, telling context lines
 * and l.N line, and drops exact repeats. digestLatexLog prints up to twenty errors, then adds the
 * undefined commands with their lines. For each package the log reports missing, it also adds the
 * commands of that package the document calls, found by packageCommandsUsed. A log with no error
 * falls back to the tail of pdflatex's output.
 */
#include "latex/error_digest.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <cctype>
#include <array>
#include <regex>

namespace kestrova::latex {

namespace {

constexpr std::size_t maxErrors = 20;
// When the log holds no error, the fallback text is at most the last 800 bytes of pdflatex's
// output.
constexpr std::size_t outputTailBytes = 800;
// A context line is quoted up to this length: a macro's whole expansion says
// little more than its beginning.
constexpr std::size_t maxContextBytes = 200;
// Lines between an error's "!" line and its l.N line; past them the error has none.
constexpr std::size_t maxContextLines = 30;

// Icon packages whose commands a model likes to use, by the prefix those
// commands share: the prefix followed by an upper-case letter.
struct IconPackage {
    std::string_view package;
    std::string_view prefix;
};
// Commands match "\" + prefix + an upper-case letter + letters, so \faPhone counts for
// fontawesome5 but \fact does not; the three fontawesome rows share "fa".
constexpr std::array<IconPackage, 6> iconPackages { {
    { "fontawesome5", "fa" },
    { "fontawesome", "fa" },
    { "fontawesome6", "fa" },
    { "academicons", "ai" },
    { "simpleicons", "si" },
    { "tabler-icons", "ti" },
} };

std::string_view trimRight(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    // Lines are cut at '\n' and lose trailing spaces, tabs and '\r'; a final newline adds no empty
    // line, and empty lines in between are kept.
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(trimRight(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool isSourceLine(std::string_view line)
{
    return line.size() > 2 && line.starts_with("l.") && line[2] >= '0' && line[2] <= '9';
}

// A long message goes on over the next lines: indented ones (LaTeX's own
// errors) or ones that begin with the package's name in parentheses.
bool continuesMessage(std::string_view line)
{
    // "(./cv.tex" or "(/..." starts with a path the log notes opening, not a continued message.
    if (line.starts_with('('))
        return !line.starts_with("(./") && !line.starts_with("(/");
    if (!line.starts_with(' '))
        return false;
    const auto text = trimWhiteSpace(line);
    // A line holding only "..." is not added to the message.
    return !text.empty() && text != "...";
}

bool isFatalSummary(std::string_view line)
{
    return line.starts_with("!  ==> Fatal error occurred");
}

// "*** (job aborted, no legal \end found)" says why the run stopped;
// "*** (cannot \read from terminal in nonstop modes)" only that nobody could answer.
bool isAbortReason(std::string_view line)
{
    return line.starts_with("*** (") && line.find("cannot \\read from terminal") == std::string_view::npos;
}

std::string shortened(std::string_view line)
{
    if (line.size() <= maxContextBytes)
        return std::string(line);
    return shortenForMessage(line, maxContextBytes);
}

// "<recently read> \faEnvelope" names the culprit; "<*> cv.tex" and
// "<read *>" only the input, "<inserted text>" with nothing after it nothing.
bool isTellingContext(std::string_view line)
{
    if (!line.starts_with('<'))
        return false;
    const auto close = line.find('>');
    if (close == std::string_view::npos)
        return false;
    // The tag lies between '<' and the first '>': "<recently read> \faEnvelope" gives "recently
    // read" and passes because text follows.
    const auto tag = line.substr(1, close - 1);
    if (tag == "*" || tag == "read *")
        return false;
    return !trimWhiteSpace(line.substr(close + 1)).empty();
}

bool sameError(const LatexError& a, const LatexError& b)
{
    return a.message == b.message && a.sourceLine == b.sourceLine && a.context == b.context;
}

std::string trailingCommand(std::string_view text)
{
    // Only a control word at the very end matches: "l.90 \faEnvelope" yields "\faEnvelope"; a line
    // ending in a brace yields nothing.
    static const std::regex trailing(R"((\\[A-Za-z@]+)$)");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(text.begin(), text.end(), match, trailing))
        return match[1].str();
    return {};
}

// The undefined command of an error: the end of a context line
// ("<argument> \faPhone") when the command came from a macro's argument,
// else the end of the l.N line, where TeX stopped reading.
std::string culpritOf(const LatexError& error)
{
    // Context lines come first because a command inside a macro's argument shows there, while the
    // l.N line ends at the macro.
    for (const auto& context : error.context)
        if (auto command = trailingCommand(context); !command.empty())
            return command;
    return trailingCommand(error.sourceLine);
}

std::string lineNumberOf(std::string_view sourceLine)
{
    if (!isSourceLine(sourceLine))
        return {};
    // Only the digits right after "l." are kept: "l.90 \faEnvelope" gives "90".
    std::size_t end = 2;
    while (end < sourceLine.size() && sourceLine[end] >= '0' && sourceLine[end] <= '9')
        ++end;
    return std::string(sourceLine.substr(2, end - 2));
}

bool appearsInDocument(std::string_view document, std::string_view command)
{
    // A hit counts only when no letter follows it, so \faPhoneAlt alone is no use of \faPhone.
    for (auto at = document.find(command); at != std::string_view::npos; at = document.find(command, at + 1)) {
        const auto after = at + command.size();
        if (after >= document.size() || !std::isalpha(static_cast<unsigned char>(document[after])))
            return true;
    }
    return false;
}

} // namespace

std::vector<LatexError> parseLatexErrors(std::string_view log)
{
    const auto lines = splitLines(log);
    std::vector<LatexError> errors;
    std::vector<std::string> pendingContext;
    // Errors are compared on message, context and source line together, so the same message at
    // another line is kept.
    const auto keep = [&errors](LatexError error) {
        for (const auto& known : errors)
            if (sameError(known, error))
                return;
        errors.push_back(std::move(error));
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = lines[i];
        // A runaway report belongs to the next error: it and its next line, unless that is already
        // an "!" line, wait in pendingContext until that error takes them.
        if (line == "Runaway argument?") {
            pendingContext = { std::string(line) };
            if (i + 1 < lines.size() && !lines[i + 1].starts_with('!'))
                pendingContext.push_back(shortened(lines[++i]));
            continue;
        }
        // An abort note is added once to the error before it; one before any error is dropped.
        if (isAbortReason(line)) {
            if (!errors.empty())
                addOnce(errors.back().context, std::string(line));
            continue;
        }
        if (!line.starts_with('!') || isFatalSummary(line))
            continue;

        LatexError error;
        error.message = std::string(line);
        error.context = std::move(pendingContext);
        // A moved-from vector is valid but unspecified; clearing makes sure the next error starts
        // without this context.
        pendingContext.clear();
        std::size_t j = i + 1;
        while (j < lines.size() && continuesMessage(lines[j]))
            error.message += " " + std::string(trimWhiteSpace(lines[j++]));
        // At most 30 lines are searched for the l.N line; the next error or runaway report ends
        // the search early and leaves the source line empty.
        for (std::size_t seen = 0; j < lines.size() && seen < maxContextLines; ++j, ++seen) {
            const auto next = lines[j];
            if (next.starts_with('!') || next == "Runaway argument?")
                break;
            if (isSourceLine(next)) {
                error.sourceLine = shortened(next);
                break;
            }
            if (isTellingContext(next))
                error.context.push_back(shortened(next));
            else if (isAbortReason(next))
                addOnce(error.context, std::string(next));
        }
        // When the search stopped on the l.N line, the loop's ++i steps past it; otherwise j - 1
        // lets the line that stopped it, such as the next "!" line, be read in the next round.
        i = j < lines.size() && isSourceLine(lines[j]) ? j : j - 1;
        keep(std::move(error));
    }
    return errors;
}

std::vector<std::string> missingPackages(std::string_view log)
{
    // Only this exact wording matches; the name before .sty is taken, each package once.
    static const std::regex notFound(R"(! LaTeX Error: File `([^']+)\.sty' not found\.)");
    std::vector<std::string> packages;
    for (const auto line : splitLines(log)) {
        std::match_results<std::string_view::const_iterator> match;
        if (std::regex_search(line.begin(), line.end(), match, notFound))
            addOnce(packages, match[1].str());
    }
    return packages;
}

std::vector<std::string> packageCommandsUsed(std::string_view package, std::string_view document,
    const std::vector<LatexError>& errors)
{
    std::vector<std::pair<std::size_t, std::string>> found;
    // Each command is kept once, at the position where it was first noted.
    const auto note = [&found](std::size_t at, std::string command) {
        for (const auto& known : found)
            if (known.second == command)
                return;
        found.emplace_back(at, std::move(command));
    };
    for (const auto& icons : iconPackages) {
        if (icons.package != package)
            continue;
        const std::regex command("\\\\" + std::string(icons.prefix) + "[A-Z][A-Za-z]*");
        std::match_results<std::string_view::const_iterator> match;
        // Each search resumes at the end of the previous match, so matches never overlap.
        for (auto from = document.begin(); std::regex_search(from, document.end(), match, command); from = match[0].second)
            note(static_cast<std::size_t>(match[0].first - document.begin()), match[0].str());
    }
    // Undefined commands are added whatever package is asked about, when they appear in the
    // document as whole commands; their position is the first place find locates them.
    for (const auto& error : errors) {
        if (!error.message.starts_with("! Undefined control sequence"))
            continue;
        auto culprit = culpritOf(error);
        if (culprit.empty() || !appearsInDocument(document, culprit))
            continue;
        const auto at = document.find(culprit);
        note(at, std::move(culprit));
    }
    // Stable sorting by position gives document order; equal positions keep the order they were
    // noted in.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> commands;
    for (auto& [at, command] : found)
        commands.push_back(std::move(command));
    return commands;
}

std::string digestLatexLog(std::string_view log, std::string_view pdflatexOutput, std::string_view document)
{
    const auto errors = parseLatexErrors(log);
    if (errors.empty()) {
        // For 1000 bytes of output, "..." is followed by the last 800.
        if (pdflatexOutput.size() > outputTailBytes)
            return "..." + std::string(pdflatexOutput.substr(pdflatexOutput.size() - outputTailBytes));
        return std::string(pdflatexOutput);
    }

    std::vector<std::string> lines;
    // Each error shows its message, then its context lines, then its l.N line; errors past the
    // twentieth are only counted.
    for (std::size_t index = 0; index < errors.size() && index < maxErrors; ++index) {
        const auto& error = errors[index];
        lines.push_back(error.message);
        for (const auto& context : error.context)
            lines.push_back(context);
        if (!error.sourceLine.empty())
            lines.push_back(error.sourceLine);
    }
    if (errors.size() > maxErrors)
        lines.push_back("... and " + std::to_string(errors.size() - maxErrors) + " more errors");

    // Which commands the document uses without a definition, with the line
    // of each first use: the model then knows what to replace, not only that
    // something is undefined.
    std::vector<std::string> undefined;
    for (const auto& error : errors) {
        if (!error.message.starts_with("! Undefined control sequence"))
            continue;
        const auto culprit = culpritOf(error);
        if (culprit.empty())
            continue;
        const auto line = lineNumberOf(error.sourceLine);
        const auto entry = line.empty() ? culprit : culprit + " (line " + line + ")";
        // A command already listed, bare or with a line, is skipped, so the line shown is that of
        // its first error.
        if (std::none_of(undefined.begin(), undefined.end(),
                [&culprit](const std::string& known) { return known == culprit || known.starts_with(culprit + " "); }))
            undefined.push_back(entry);
    }
    if (!undefined.empty())
        lines.push_back("Undefined commands: " + joinText(undefined, ", ") + ".");

    for (const auto& package : missingPackages(log)) {
        const auto commands = packageCommandsUsed(package, document, errors);
        auto text = "Package " + package + " is not installed: remove \\usepackage{" + package + "}";
        if (commands.empty())
            text += ".";
        else
            text += " and replace the commands of it that the document uses: " + joinText(commands, ", ") + ".";
        lines.push_back(std::move(text));
    }
    return joinText(lines, "\n");
}

} // namespace kestrova::latex
